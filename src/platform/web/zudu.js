// The page as a PC: it loads zudu.wasm, hands it the settings from the
// address, the keys and the pointer, draws its screen whenever it waits, and
// does its waits: the module unwinds to the page (Asyncify) and is rewound
// when input comes or the tone ends, so nothing runs while nobody types.
'use strict';

(async () => {
  const rows = 25;
  const columns = 80;
  const gridWidth = 1024;
  const gridHeight = 768;
  // Asyncify's states, as asyncify_get_state reports them.
  const rewinding = 2;
  // The KeyboardEvent modifiers as the module reads them.
  const shiftHeld = 1, ctrlHeld = 2, altHeld = 4, altGraphHeld = 8, onKeypad = 16;
  const keypadLocation = 3;

  const root = document.documentElement;
  const screen = document.getElementById('screen');
  const cursor = document.getElementById('cursor');
  const status = document.getElementById('status');
  const rowElements = [];
  for (let row = 0; row < rows; ++row) {
    const element = screen.insertBefore(document.createElement('div'), cursor);
    element.className = 'row';
    rowElements.push(element);
  }

  // Where the page stands: "loading", "running", "waiting" (for input), "tone",
  // "ended" or "refused"; and how many input events it has taken.
  let state = 'loading';
  let inputEvents = 0;
  const show = (next) => {
    state = next;
    root.dataset.state = state;
    root.dataset.inputEvents = inputEvents;
  };
  show(state);

  // Settings are read and the fragment, which holds the exit code, leaves
  // the address and the history before anything else can see it.
  const decode = (value) => {
    try {
      return decodeURIComponent(value);
    } catch (error) {
      return value;
    }
  };
  const queryValue = (name) => {
    for (const part of location.search.slice(1).split('&')) {
      const equals = part.indexOf('=');
      if ((equals < 0 ? part : part.slice(0, equals)) === name) return equals < 0 ? '' : decode(part.slice(equals + 1));
    }
    return null;
  };
  const directory = queryValue('dir');
  const tail = queryValue('tail');
  const code = location.hash.startsWith('#code=') ? decode(location.hash.slice('#code='.length)) : null;
  if (location.hash !== '') history.replaceState(null, '', location.pathname + location.search);

  let wasm;
  let asyncData = 0;
  let sleeping = '';
  let audio = null;

  const stopForWait = (kind) => {
    if (wasm.asyncify_get_state() === rewinding) {
      wasm.asyncify_stop_rewind();
      return false;
    }
    asyncData = wasm.zuduAsyncData();
    wasm.asyncify_start_unwind(asyncData);
    sleeping = kind;
    return true;
  };
  const imports = {
    env: {
      waitForInput() {
        stopForWait('waiting');
      },
      playTone(lengthMs, frequencyHz) {
        if (!stopForWait('tone')) return;
        // A square wave, as the PC's speaker makes; silent until the page
        // has had a key or a click, as browsers require.
        if (audio && frequencyHz > 0) {
          const oscillator = audio.createOscillator();
          const volume = audio.createGain();
          oscillator.type = 'square';
          oscillator.frequency.value = frequencyHz;
          volume.gain.value = 0.1;
          oscillator.connect(volume).connect(audio.destination);
          // One reading of the audio clock, which runs on meanwhile.
          const now = audio.currentTime;
          oscillator.start(now);
          oscillator.stop(now + lengthMs / 1000);
        }
        setTimeout(resume, lengthMs);
      },
    },
  };

  let response;
  try {
    response = await fetch('zudu.wasm');
    wasm = (await WebAssembly.instantiate(await response.arrayBuffer(), imports)).instance.exports;
  } catch (error) {
    status.textContent = 'zudu: zudu.wasm cannot be loaded; serve this folder over HTTP';
    show('refused');
    return;
  }
  wasm.zuduStart();

  const glyphs = [];
  for (let character = 0; character < 256; ++character) glyphs.push(String.fromCodePoint(wasm.zuduGlyph(character)));

  // Hands a text to the module as code points; returns how many.
  const putInput = (text) => {
    const codePoints = Array.from(text, (character) => character.codePointAt(0)).slice(0, 256);
    new Uint32Array(wasm.memory.buffer, wasm.zuduInput(), 256).set(codePoints);
    return codePoints.length;
  };
  const cString = (address) => {
    const bytes = new Uint8Array(wasm.memory.buffer, address);
    return String.fromCharCode(...bytes.subarray(0, bytes.indexOf(0)));
  };
  let refusal = 0;
  if (directory !== null) refusal = wasm.zuduSetDirectory(putInput(directory));
  if (!refusal && tail !== null) refusal = wasm.zuduSetCommandTail(putInput(tail));
  if (!refusal && code !== null) refusal = wasm.zuduSetExitCode(putInput(code));
  if (refusal) {
    status.textContent = cString(refusal);
    show('refused');
    return;
  }

  const draw = () => {
    const cells = new Uint8Array(wasm.memory.buffer, wasm.zuduCells(), rows * columns);
    for (let row = 0; row < rows; ++row) {
      let text = '';
      for (let column = 0; column < columns; ++column) text += glyphs[cells[row * columns + column]];
      if (rowElements[row].textContent !== text) rowElements[row].textContent = text;
    }
    const row = wasm.zuduCursorRow();
    const column = wasm.zuduCursorColumn();
    cursor.hidden = !wasm.zuduCursorShown() || row < 0 || row >= rows || column < 0 || column >= columns;
    cursor.style.setProperty('--row', row);
    cursor.style.setProperty('--column', column);
  };

  // Runs the shell until it waits or ends.
  const run = () => {
    show('running');
    sleeping = '';
    wasm.zuduRun();
    if (sleeping !== '') wasm.asyncify_stop_unwind();
    draw();
    if (!wasm.zuduEnded()) {
      show(sleeping);
      return;
    }
    status.textContent = 'The decoy has ended. Reload the page to start it again.';
    if (navigator.keyboard) navigator.keyboard.unlock();
    fit();
    show('ended');
  };
  function resume() {
    wasm.asyncify_start_rewind(asyncData);
    run();
  }
  // Input wakes a waiting shell; during a tone it waits in the buffer.
  const inputCame = () => {
    ++inputEvents;
    if (state === 'waiting') resume();
    else root.dataset.inputEvents = inputEvents;
  };
  const running = () => state === 'waiting' || state === 'tone';

  // Browsers let a page make sound only after a gesture.
  const allowSound = () => {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  };

  window.addEventListener('keydown', (event) => {
    if (!running()) return;
    // Every key is the PC's: Backspace never goes back, Tab never leaves the
    // screen, F1 shows no help of the browser's.
    event.preventDefault();
    allowSound();
    const characters = Array.from(event.key);
    const codePoint = characters.length === 1 ? event.key.codePointAt(0) : 0;
    const nameLength = codePoint === 0 ? putInput(event.key) : 0;
    const modifiers = (event.shiftKey ? shiftHeld : 0) | (event.ctrlKey ? ctrlHeld : 0) | (event.altKey ? altHeld : 0) |
      (event.getModifierState('AltGraph') ? altGraphHeld : 0) | (event.location === keypadLocation ? onKeypad : 0);
    wasm.zuduKeyDown(codePoint, nameLength, modifiers);
    inputCame();
  });
  window.addEventListener('keyup', (event) => {
    if (!running()) return;
    // Alt released would open the browser's menu.
    event.preventDefault();
    wasm.zuduKeyUp(putInput(event.key));
    inputCame();
  });

  // The pointer on the mouse driver's grid over the screen; buttons as the
  // PC's (left 1, right 2, middle 4, as the browser counts them too).
  const pointer = (event) => {
    if (!running()) return;
    const box = screen.getBoundingClientRect();
    const clamp = (value, size) => Math.min(Math.max(Math.floor(value), 0), size - 1);
    wasm.zuduPointer(clamp(((event.clientX - box.left) * gridWidth) / box.width, gridWidth),
      clamp(((event.clientY - box.top) * gridHeight) / box.height, gridHeight), event.buttons & 7);
    inputCame();
  };
  for (const type of ['mousemove', 'mousedown', 'mouseup']) window.addEventListener(type, pointer);
  root.addEventListener('mouseleave', () => {
    if (running()) wasm.zuduPointerLeft();
  });
  window.addEventListener('contextmenu', (event) => {
    if (running()) event.preventDefault();
  });
  // Full screen needs a gesture: a click, which is no key. Where the browser
  // can keep Esc from leaving full screen (the Keyboard Lock), Esc stays the
  // blanker's.
  let escapeKept = false;
  screen.addEventListener('click', () => {
    allowSound();
    if (!running() || document.fullscreenElement || !root.requestFullscreen) return;
    root.requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock(['Escape']).then(() => { escapeKept = true; }))
      .catch(() => {});
  });
  // Elsewhere the browser takes Esc to leave full screen and the page never
  // sees the key: leaving full screen counts as Esc, so Esc both leaves full
  // screen and blanks.
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) return;
    const kept = escapeKept;
    escapeKept = false;
    if (kept || !running()) return;
    wasm.zuduKeyDown(0, putInput('Escape'), 0);
    inputCame();
  });

  // The screen scaled to the window, whole cells kept in proportion.
  const fit = () => {
    screen.style.fontSize = '16px';
    const scale = Math.min(innerWidth / screen.offsetWidth, (innerHeight - status.offsetHeight) / screen.offsetHeight);
    screen.style.fontSize = `${16 * scale}px`;
  };
  window.addEventListener('resize', fit);
  screen.hidden = false;
  fit();
  run();
})();
