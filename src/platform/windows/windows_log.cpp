/*
 * Opens an append-only log and writes each event as one formatted line. open() has to succeed
 * first: until then the handle is invalid, and record() drops events without counting them as
 * failures. After that, record() stamps the local time, has logRecord lay out the line, and on a
 * short or failed write keeps the error and raises the count. windowsReason puts error codes into
 * words for both open() and lastFailure().
 */
#include "platform/windows/windows_log.h"

#include <vector>

#include "program/log_record.h"

namespace zudu {
namespace {

// The SID of the user this process runs as; empty when it cannot be read.
std::vector<BYTE> currentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // With no buffer this call can only fail, but it reports the size needed; if it reports nothing,
  // `size` stays 0 and the read below is skipped.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  const bool read =
      size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) != 0;
  CloseHandle(token);
  if (!read) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const BYTE*>(sid);
  // The SID lies inside `user`, so its bytes are copied out before that buffer goes.
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

}  // namespace

std::string windowsReason(DWORD error) {
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string reason = length != 0 ? std::string(message, length) : std::string();
  // FormatMessageA allocated this buffer; when it failed, `message` is still null, which LocalFree
  // accepts.
  LocalFree(message);
  // "Access is denied.\r\n" loses its line feed, carriage return and period in turn.
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "error " + std::to_string(error);
  return reason;
}

WindowsLog::~WindowsLog() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool WindowsLog::open(const std::wstring& path, std::string& reason) {
  // A new file gets a protected DACL that lets its owner, the user, do
  // everything and nobody else anything; an existing one keeps its own.
  std::vector<BYTE> sid = currentUserSid();
  // ACCESS_ALLOWED_ACE already counts the SID's first four bytes, so this is slightly more than
  // the list needs.
  std::vector<BYTE> acl(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sid.size());
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  // The steps run in order and stop at the first failure; the descriptor then stays null and a new
  // file gets Windows's default access. `attributes` only points at `descriptor` and `acl`, so
  // both must live until CreateFileW returns.
  if (!sid.empty() &&
      InitializeAcl(reinterpret_cast<ACL*>(acl.data()), static_cast<DWORD>(acl.size()),
                    ACL_REVISION) &&
      AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, FILE_ALL_ACCESS,
                          sid.data()) &&
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(acl.data()), FALSE) &&
      SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    attributes.lpSecurityDescriptor = &descriptor;
  }
  // FILE_APPEND_DATA alone: every write goes to the end of the file as it
  // is then, whoever else appends. bInheritHandle FALSE: VER's interpreter
  // never holds it.
  file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &attributes, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle decides, not the error code: OPEN_ALWAYS sets ERROR_ALREADY_EXISTS even when it
  // succeeds.
  if (file_ == INVALID_HANDLE_VALUE) {
    reason = windowsReason(GetLastError());
    return false;
  }
  where_ = "pid" + std::to_string(GetCurrentProcessId());
  return true;
}

void WindowsLog::record(LogEvent event, const Text& text) {
  if (file_ == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  LogTime time;
  time.year = now.wYear;
  time.month = static_cast<uint16_t>(now.wMonth);
  time.day = static_cast<uint16_t>(now.wDay);
  time.hour = static_cast<uint16_t>(now.wHour);
  time.minute = static_cast<uint16_t>(now.wMinute);
  time.second = static_cast<uint16_t>(now.wSecond);
  const Text line = logRecord(time, where_.c_str(), event, text, "\r\n");
  DWORD written = 0;
  if (WriteFile(file_, line.data(), line.length(), &written, nullptr) && written == line.length())
    return;
  // A partial write may leave no useful error code, so it is reported as a full disk.
  lastError_ = written != 0 ? ERROR_DISK_FULL : GetLastError();
  // Interlocked, because the control handler's thread may be recording at the same time.
  InterlockedIncrement(&failures_);
}

// Meaningful only once failures() is above zero; before that the stored code is 0.
std::string WindowsLog::lastFailure() const {
  return windowsReason(lastError_);
}

}  // namespace zudu
