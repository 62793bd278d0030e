// The owner's log on Windows: a new file its owner alone may read, records
// appended in CR LF lines, and a path that cannot be opened refused.
#include "platform/windows/windows_log.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace zudu {
namespace {

// The process id keeps runs at the same time apart. Later calls in one process get the same
// folder: CreateDirectoryW then fails because it exists, which is harmless. GetTempPathW ends its
// path with a backslash, so none is added.
std::wstring scratchFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + L"zudu-log-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Binary mode keeps the CR of each line end, which text mode on Windows would drop. A file that
// cannot be opened reads as empty.
std::string contents(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(WindowsLog, ANewFileIsItsOwnersAlone) {
  const std::wstring path = scratchFolder() + L"\\new.log";
  // A file left over would keep its old access list, and the test needs one that open creates.
  DeleteFileW(path.c_str());
  {
    WindowsLog log;
    std::string reason;
    ASSERT_TRUE(log.open(path, reason)) << reason;
  }
  DWORD size = 0;
  // With no buffer this call fails by design and only reports the size needed, so the size is
  // checked and not the result.
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  ASSERT_GT(size, 0u);
  std::string descriptor(size, '\0');
  ASSERT_TRUE(
      GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  ACL* acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted));
  // A null DACL grants everyone full access, so being present is not enough.
  ASSERT_TRUE(present && acl != nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // Receives a TOKEN_USER and the SID it points to, so the buffer must last as long as the
  // comparisons below.
  char user[256];
  DWORD userSize = sizeof user;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, userSize, &userSize));
  CloseHandle(token);
  PSID system = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-18", &system));
  // Windows keeps the one ACE given; Wine keeps a Unix mode and speaks for
  // it with Local System beside the owner. Nobody else may do anything.
  bool userAllowed = false;
  for (DWORD index = 0; index < acl->AceCount; ++index) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, index, &ace));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // SidStart is read by the layout of an allowing ACE, so another type must stop the test first.
    ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const bool isUser = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) != 0;
    EXPECT_TRUE(isUser || EqualSid(sid, system)) << "an ACE for another";
    userAllowed = userAllowed || isUser;
  }
  // An empty list passes the loop without a failure, yet lets nobody in.
  EXPECT_TRUE(userAllowed);
  LocalFree(system);
}

TEST(WindowsLog, AppendsRecordsInCrLfLines) {
  const std::wstring path = scratchFolder() + L"\\append.log";
  {
    // Truncates what an earlier run left, then gives open a line it must keep.
    std::ofstream earlier(path.c_str(), std::ios::binary);
    earlier << "an earlier line\r\n";
  }
  WindowsLog log;
  std::string reason;
  ASSERT_TRUE(log.open(path, reason)) << reason;
  log.record(LogEvent::start, "C:\\WINDOWS>");
  // An empty text leaves no blank after "closed", as the pattern below demands.
  log.record(LogEvent::endClosed, Text());
  EXPECT_EQ(log.failures(), 0u);
  const std::string where = "pid" + std::to_string(GetCurrentProcessId());
  const std::string time = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ";
  // regex_match must cover the whole file, so an extra line or a lost CR fails.
  EXPECT_TRUE(std::regex_match(
      contents(path), std::regex("an earlier line\r\n" + time + where +
                                 " start C:\\\\WINDOWS>\r\n" + time + where + " end closed\r\n")))
      << contents(path);
}

TEST(WindowsLog, RefusesAPathThatCannotBeOpened) {
  WindowsLog log;
  std::string reason;
  // Nothing creates the folder "missing", so the file cannot be created in it.
  EXPECT_FALSE(log.open(scratchFolder() + L"\\missing\\zudu.log", reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '.');
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  // Recording without a log writes nothing and counts nothing.
  log.record(LogEvent::typed, "dir");
  EXPECT_EQ(log.failures(), 0u);
}

}  // namespace
}  // namespace zudu
