// The page around a program that runs on the emulated PC: the canvas that
// shows its screen, the terminal that is its text mode, the page's file
// store, and the speaker. The program's host (hosts/web) drains the events
// queued here whenever it polls, and calls the functions of `webPage`.
/* global Terminal */
'use strict';

(function () {
  // Event records, as the host's PageEvent declares them.
  const EVENT = {
    key: 1, terminal: 2, pointer_move: 3, button_down: 4, button_up: 5,
    pointer_left: 6, focus_lost: 7, resized: 8,
  };
  const SHIFT = 1, CTRL = 2, ALT = 4, META = 8;

  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  // The last frame at the mode's own size, the arrow included.
  const frame = document.createElement('canvas');
  const frameContext = frame.getContext('2d', { alpha: false });
  let textMode = true;

  // The program's module, and the program itself: it loads and compiles
  // while the page sets up its terminal, and starts once this script is done.
  const settings = document.currentScript.dataset;
  window.Module = {
    // The command line: the program's name, then each ?arg= of the address.
    thisProgram: settings.program.replace(/\.js$/, ''),
    arguments: new URLSearchParams(location.search).getAll('arg'),
    stdout,
    stderr: (() => {
      let line = [];
      return (byte) => {
        if (byte === null || byte === 10) {
          if (line.length > 0) console.warn(new TextDecoder().decode(new Uint8Array(line)));
          line = [];
        } else {
          line.push(byte);
        }
      };
    })(),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
  const program = document.createElement('script');
  program.src = settings.program;
  document.body.append(program);

  const term = new Terminal({
    cols: 80, rows: 24, convertEol: true, cursorBlink: true, scrollback: 1000,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', fontSize: 13,
  });
  term.open(document.getElementById('terminal'));
  term.focus();  // the program starts in text mode

  // What tests and measurements read: when things happened, in
  // performance.now() milliseconds since navigation began.
  // waitTimeout is the timeout of the wait the program is in, null while it
  // runs: a long one means it has done all it had to and waits for input.
  // frameAfterPointerDownAt is when the first frame after the last button
  // press was handed to the canvas, paintAfterPointerDownAt the browser's
  // next rendering step after it.
  const stats = {
    firstOutputAt: null, firstOutputFrameAt: null, frames: 0, lastFrameAt: null,
    lastPointerDownAt: null, frameAfterPointerDownAt: null, paintAfterPointerDownAt: null,
    waits: 0, waitTimeout: null, ended: [], saved: [],
  };

  // --- Events to the program, and its waits ---

  const events = [];
  let wake = null;
  function push(type, a = 0, b = 0, c = 0, d = 0, e = 0, text = '') {
    events.push({ type, a, b, c, d, e, text });
    if (wake !== null) wake();
  }

  // A turn for the browser without a timer's minimum delay.
  const channel = new MessageChannel();
  let onTurn = null;
  channel.port1.onmessage = () => {
    const f = onTurn;
    onTurn = null;
    if (f !== null) f();
  };

  function wait(timeoutMs) {
    flushOutput();
    flushSpeaker();
    ++stats.waits;
    stats.waitTimeout = timeoutMs;
    return new Promise((settle) => {
      const resolve = () => {
        stats.waitTimeout = null;
        settle();
      };
      if (timeoutMs <= 0) {
        onTurn = resolve;
        channel.port2.postMessage(0);
        return;
      }
      if (events.length > 0) {
        resolve();
        return;
      }
      let timer = 0;
      const done = () => {
        wake = null;
        clearTimeout(timer);
        resolve();
      };
      wake = done;
      timer = setTimeout(done, timeoutMs);
    });
  }

  // --- The terminal: the program's standard output, and keys typed there ---

  let output = [];
  let outputScheduled = false;
  function flushOutput() {
    outputScheduled = false;
    if (output.length === 0) return;
    const bytes = new Uint8Array(output);
    output = [];
    term.write(bytes, () => {
      if (stats.firstOutputAt !== null) return;
      stats.firstOutputAt = performance.now();
      requestAnimationFrame(() => { stats.firstOutputFrameAt = performance.now(); });
    });
  }
  function stdout(byte) {
    output.push(byte);
    if (!outputScheduled) {
      outputScheduled = true;
      queueMicrotask(flushOutput);
    }
  }

  const encoder = new TextEncoder();
  term.onData((data) => {
    resumeAudio();
    // The terminal sends each key's bytes whole: a lone ESC is the Escape key.
    const bytes = encoder.encode(data);
    bytes.forEach((byte, i) => push(EVENT.terminal, byte, i === bytes.length - 1 ? 1 : 0));
  });

  // --- The picture ---

  function showFrame(image, x, y, w, h) {
    if (frame.width !== image.width || frame.height !== image.height) {
      frame.width = image.width;
      frame.height = image.height;
    }
    frameContext.putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(frame, x, y, w, h);
    ++stats.frames;
    stats.lastFrameAt = performance.now();
    if (stats.frameAfterPointerDownAt === null) {
      stats.frameAfterPointerDownAt = stats.lastFrameAt;
      requestAnimationFrame(() => { stats.paintAfterPointerDownAt = performance.now(); });
    }
  }

  // The drawable: the canvas at its size in device pixels.
  function resize(w, h) {
    if (w <= 0 || h <= 0 || (w === canvas.width && h === canvas.height)) return;
    canvas.width = w;
    canvas.height = h;
    context.fillStyle = '#000';
    context.fillRect(0, 0, w, h);
    push(EVENT.resized, w, h);
  }
  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) {
      if (entry.devicePixelContentBoxSize) {
        const box = entry.devicePixelContentBoxSize[0];
        resize(box.inlineSize, box.blockSize);
      } else {
        resize(Math.round(entry.contentRect.width * devicePixelRatio),
          Math.round(entry.contentRect.height * devicePixelRatio));
      }
    }
  });
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (e) {
    observer.observe(canvas);
  }

  // The device pixel under the pointer.
  function pointerRecord(type, e, button = 0) {
    const sx = canvas.width / Math.max(1, canvas.clientWidth);
    const sy = canvas.height / Math.max(1, canvas.clientHeight);
    push(type, Math.floor(e.offsetX * sx), Math.floor(e.offsetY * sy), canvas.width, canvas.height,
      button);
  }
  // A second button pressed or let go while another is held comes as a
  // pointermove, so every pointer event is checked for button changes.
  let heldButtons = 0;
  const BUTTONS = [[1, 0], [2, 2]];  // `buttons` bit, DOM button: main, secondary
  function pointerChange(e) {
    pointerRecord(EVENT.pointer_move, e);
    for (const [bit, button] of BUTTONS) {
      const held = (e.buttons & bit) !== 0;
      if (held !== ((heldButtons & bit) !== 0)) {
        pointerRecord(held ? EVENT.button_down : EVENT.button_up, e, button);
      }
    }
    heldButtons = e.buttons & 3;
  }
  canvas.addEventListener('pointermove', pointerChange);
  canvas.addEventListener('pointerdown', (e) => {
    stats.lastPointerDownAt = performance.now();
    stats.frameAfterPointerDownAt = stats.paintAfterPointerDownAt = null;
    resumeAudio();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    pointerChange(e);
    e.preventDefault();
  });
  canvas.addEventListener('pointerup', pointerChange);
  canvas.addEventListener('pointercancel', () => {
    heldButtons = 0;
    push(EVENT.focus_lost);
  });
  canvas.addEventListener('pointerleave', () => push(EVENT.pointer_left));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('blur', () => {
    heldButtons = 0;
    push(EVENT.focus_lost);
  });

  function pictureKey(e) {
    resumeAudio();
    if (e.altKey && !e.ctrlKey && e.key === 'Enter') {
      toggleFullScreen();
      e.preventDefault();
      return;
    }
    // The browser's own keys stay the browser's; the program decides what
    // the others mean.
    if (e.metaKey || e.key === 'F11' || e.key === 'F12' || (e.altKey && !e.ctrlKey)) return;
    e.preventDefault();
    const modifiers = (e.shiftKey ? SHIFT : 0) | (e.ctrlKey ? CTRL : 0) |
      (e.altKey ? ALT : 0) | (e.metaKey ? META : 0);
    if (encoder.encode(e.key).length < 16) push(EVENT.key, modifiers, 0, 0, 0, 0, e.key);
  }
  canvas.addEventListener('keydown', pictureKey);
  // After a click beside the picture nothing has the keyboard: on a graphics
  // screen its keys are still the program's (Ctrl+S saves the font, not the
  // page).
  document.addEventListener('keydown', (e) => {
    if (!textMode && e.target === document.body) pictureKey(e);
  });

  // The keyboard to where the program reads it.
  function keyboardToProgram() {
    if (textMode) term.focus(); else canvas.focus();
  }
  // The page's buttons do their work and give the keyboard back.
  document.addEventListener('click', (e) => {
    if (e.target.closest('button')) keyboardToProgram();
  });

  function showTextMode(text) {
    textMode = text;
    if (text) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    keyboardToProgram();
  }

  // --- Screenshot and full screen ---

  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }
  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  // The picture at 4:3, as the screen shows it (320-wide modes doubled).
  function screenshot() {
    if (textMode || frame.width === 0) return;
    const out = document.createElement('canvas');
    out.width = frame.width < 640 ? frame.width * 2 : frame.width;
    out.height = out.width * 3 / 4;
    const c = out.getContext('2d');
    c.imageSmoothingEnabled = false;
    c.drawImage(frame, 0, 0, out.width, out.height);
    out.toBlob((blob) => download(`screenshot-${stamp()}.png`, blob), 'image/png');
  }
  function toggleFullScreen() {
    const screen = document.getElementById('screen');
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().then(() => canvas.focus(), () => {});
    }
  }
  document.getElementById('screenshot').addEventListener('click', screenshot);
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  // A program on a graphics screen is in the middle of its work (an editor
  // with its changes unsaved): leaving the page asks first.
  window.addEventListener('beforeunload', (e) => {
    if (textMode) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // --- The speaker ---

  const VOLUME = 0.15, RAMP_S = 0.002, LATENCY_S = 0.03, HIGHEST_AUDIBLE_HZ = 20000;
  const audio = { context: null, gain: null, oscillator: null, pending: [], lastAt: 0 };
  function audioContext() {
    if (audio.context === null) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return null;
      audio.context = new AudioContextClass();
      audio.gain = audio.context.createGain();
      audio.gain.gain.value = 0;
      audio.oscillator = audio.context.createOscillator();
      audio.oscillator.type = 'square';
      audio.oscillator.connect(audio.gain).connect(audio.context.destination);
      audio.oscillator.start();
    }
    return audio.context;
  }
  function resumeAudio() {
    if (audio.context !== null && audio.context.state === 'suspended') audio.context.resume();
  }
  // Speaker changes made while the program ran without a break are played
  // with their spacing kept, from the moment it hands the browser a turn.
  function flushSpeaker() {
    if (audio.pending.length === 0) return;
    const ctx = audioContext();
    const changes = audio.pending;
    audio.pending = [];
    if (ctx === null) return;
    const base = Math.max(ctx.currentTime + LATENCY_S, audio.lastAt);
    const first = changes[0].t;
    for (const change of changes) {
      const at = base + (change.t - first) / 1000;
      const audible = change.on && change.hz <= HIGHEST_AUDIBLE_HZ && change.hz * 2 < ctx.sampleRate;
      if (change.on) audio.oscillator.frequency.setValueAtTime(change.hz, at);
      audio.gain.gain.setTargetAtTime(audible ? VOLUME : 0, at, RAMP_S);
      audio.lastAt = at;
    }
  }

  // --- Files: the program's folder, kept in IndexedDB ---

  const BUILT_IN = settings.builtIn;  // the files built into the program
  const MAX_FILE_BYTES = 1 << 20;
  const statusLine = document.getElementById('status');
  function say(text) { statusLine.textContent = text; }

  // The store, once it has been read back from IndexedDB (a file put in
  // before would be dropped by that reading).
  let storeOpen = false;
  function fileSystem() { return storeOpen ? Module.FS : null; }
  function listFolder(dir) {
    const FS = fileSystem();
    if (FS === null) return [];
    try {
      return FS.readdir(dir).filter((n) => n !== '.' && n !== '..').map((name) => {
        const st = FS.stat(`${dir}/${name}`);
        return { name, size: st.size, file: FS.isFile(st.mode) };
      }).filter((f) => f.file).sort((x, y) => x.name.localeCompare(y.name));
    } catch (e) {
      return [];
    }
  }
  function fileBlob(path) {
    return new Blob([Module.FS.readFile(path)], { type: 'application/octet-stream' });
  }
  function item(name, size, actions) {
    const li = document.createElement('li');
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    const bytes = document.createElement('span');
    bytes.className = 'size';
    bytes.textContent = `${size} B`;
    li.append(label, bytes, ...actions);
    return li;
  }
  function action(text, title, run) {
    const b = document.createElement('button');
    b.textContent = text;
    b.title = title;
    b.addEventListener('click', run);
    return b;
  }
  function refreshFiles() {
    const store = document.getElementById('store');
    const builtin = document.getElementById('builtin');
    store.replaceChildren();
    builtin.replaceChildren();
    const dir = Module.storeDir;
    for (const f of listFolder(dir)) {
      const path = `${dir}/${f.name}`;
      store.append(item(f.name, f.size, [
        action('Download', 'Save this file on your disk', () => download(f.name, fileBlob(path))),
        action('Delete', 'Remove it from the page\'s files', () => {
          if (!confirm(`Delete ${f.name} from the page's files?`)) return;
          Module.FS.unlink(path);
          Module.syncStore().then(refreshFiles);
        }),
      ]));
    }
    if (store.childElementCount === 0) {
      store.append(item('(none yet: open or drop a file, or save one)', 0, []));
      store.lastChild.querySelector('.size').textContent = '';
    }
    for (const f of listFolder(BUILT_IN)) {
      builtin.append(item(f.name, f.size, [
        action('Download', 'Save this file on your disk', () => download(f.name, fileBlob(`${BUILT_IN}/${f.name}`))),
        action('Copy to files', 'Put a copy among the page\'s files, to edit it', () => {
          addFile(f.name, Module.FS.readFile(`${BUILT_IN}/${f.name}`));
        }),
      ]));
    }
  }

  // A name the program can be given: no folders, no control characters
  // (which it refuses in a name).
  function storeName(name) {
    const base = name.split(/[\\/]/).pop().replace(/[\u0000-\u001f\u007f]/g, '_');
    return base === '' || base === '.' || base === '..' ? 'file.fnt' : base;
  }
  function addFile(name, bytes) {
    if (fileSystem() === null) {
      say(`The page's files are not open yet; give ${name} again in a moment.`);
      return Promise.resolve();
    }
    const target = storeName(name);
    say(target === name ? `${target} is among the files.` : `${name} is among the files as ${target}.`);
    return Module.putFile(`${Module.storeDir}/${target}`, bytes).then(refreshFiles);
  }
  function addFiles(files) {
    for (const file of files) {
      if (file.size > MAX_FILE_BYTES) {
        say(`${file.name} is too large for a font (${file.size} bytes); it was not added.`);
        continue;
      }
      file.arrayBuffer().then((data) => addFile(file.name, new Uint8Array(data)),
        () => say(`${file.name} could not be read.`));
    }
  }
  const picker = document.getElementById('pick');
  picker.addEventListener('change', () => {
    addFiles(Array.from(picker.files));
    picker.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    addFiles(Array.from(e.dataTransfer.files));
  });

  // --- What the program's host calls ---

  const pageTitle = document.title;  // for when the program sets none

  const webPage = {
    events,
    stats,
    terminal: term,
    frame,
    wait,
    showFrame,
    textMode: showTextMode,
    hidePointer(hide) { canvas.style.cursor = hide ? 'none' : 'default'; },
    speaker(on, hz) { audio.pending.push({ t: performance.now(), on, hz }); },
    setTitle(title) { document.title = title || pageTitle; },
    programEnded(name, status) { stats.ended.push({ name, status }); },
    storeReady() {
      storeOpen = true;
      refreshFiles();
    },
    storeError(error) { say(`The page's files could not be kept: ${error}`); },
    fileSaved(path, bytes) {
      const name = path.split('/').pop();
      stats.saved.push({ path, bytes: Array.from(bytes) });
      download(name, new Blob([bytes], { type: 'application/octet-stream' }));
      say(`${name} saved (${bytes.length} bytes) and downloaded.`);
      refreshFiles();
    },
  };

  Module.webPage = webPage;
  window.webPage = webPage;
}());
