// The page of the web display: draws the rectangles the runtime sends and sends back keys, typed
// text and the mouse. Everything here is also checked by the runtime; this only saves it work.
'use strict';
(() => {
  const token = new URLSearchParams(location.search).get('token') || '';
  // The token stays out of the address bar, the history and any copied link.
  history.replaceState(null, '', location.pathname);

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  // Figures a test reads: bytes received, frames drawn, keystroke-to-canvas times in ms.
  const stats = { bytes: 0, frames: 0, latencies: [], keyAt: null };
  window.zephon = stats;

  let socket = null;
  let drawing = Promise.resolve();  // frames decode asynchronously but are drawn in order
  const syncs = new Map();
  let syncNumber = 0;

  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function drawFrame(buffer) {
    const view = new DataView(buffer);
    if (buffer.byteLength < 3 || view.getUint8(0) !== 0x46) return;
    const count = view.getUint16(1, true);
    const rects = [];
    for (let i = 0; i < count; ++i) {
      const at = 3 + i * 8;
      rects.push([view.getUint16(at, true), view.getUint16(at + 2, true),
                  view.getUint16(at + 4, true), view.getUint16(at + 6, true)]);
    }
    const pixels = await inflate(new Uint8Array(buffer, 3 + count * 8));
    let p = 0;
    for (const [x, y, w, h] of rects) {
      const image = context.createImageData(w, h);
      const d = image.data;
      for (let i = 0; i < w * h * 4; i += 4) {
        d[i] = pixels[p++];
        d[i + 1] = pixels[p++];
        d[i + 2] = pixels[p++];
        d[i + 3] = 255;
      }
      context.putImageData(image, x, y);
    }
    stats.frames++;
    if (stats.keyAt !== null) {
      stats.latencies.push(performance.now() - stats.keyAt);
      stats.keyAt = null;
    }
  }

  // The screen's size follows the window's when the application leaves it open ('follow');
  // otherwise the canvas is shrunk to fit the window, its pixels unchanged.
  let scale = 1;
  let follow = false;
  let reported = '';
  function layout() {
    const fit = Math.min(1, innerWidth / (canvas.width * scale), innerHeight / (canvas.height * scale));
    canvas.style.width = canvas.width * scale * fit + 'px';
    canvas.style.height = canvas.height * scale * fit + 'px';
  }
  function reportWindow() {
    if (!follow) return;
    const size = Math.floor(innerWidth / scale) + ' ' + Math.floor(innerHeight / scale);
    if (size === reported) return;
    reported = size;
    send('viewport ' + size);
  }
  let resizing = null;
  addEventListener('resize', () => {
    layout();
    clearTimeout(resizing);  // a window dragged larger asks once, when it stops
    resizing = setTimeout(reportWindow, 150);
  });

  let audio = null;
  let audioUntil = 0;
  // Browsers let a page sound only after the user has done something: the first key or click.
  function startAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    else if (audio && audio.state === 'suspended') audio.resume();
  }
  function beep(frequency, ms) {
    if (!audio || !(frequency > 0) || !(ms > 0)) return;
    const start = Math.max(audio.currentTime, audioUntil);
    if (start - audio.currentTime > 3) return;  // a program beeping in a loop builds up no minutes
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = Math.min(Math.max(frequency, 37), 10000);
    gain.gain.value = 0.05;
    oscillator.connect(gain).connect(audio.destination);
    audioUntil = start + Math.min(ms, 10000) / 1000;
    oscillator.start(start);
    oscillator.stop(audioUntil);
  }

  function note(text) {
    const words = text.split(' ');
    switch (words[0]) {
      case 'size': {
        const [width, height] = [Number(words[1]), Number(words[2])];
        scale = Number(words[3]) || 1;
        follow = words[4] === 'follow';
        // After the frames before it: a new size clears the canvas, and a whole frame follows.
        drawing = drawing.then(() => {
          if (canvas.width !== width) canvas.width = width;
          if (canvas.height !== height) canvas.height = height;
          layout();
        });
        reportWindow();
        break;
      }
      case 'title':
        document.title = text.slice(6);
        break;
      case 'beep':
        beep(Number(words[1]), Number(words[2]));
        break;
      case 'pointer':
        canvas.style.cursor = words[1];
        break;
      case 'synced': {
        const n = Number(words[1]);
        drawing = drawing.then(() => {
          const done = syncs.get(n);
          if (!done) return;
          syncs.delete(n);
          stats.keyAt = null;  // a key that changed nothing has no time to show
          done();
        });
        break;
      }
    }
  }

  // Resolves once the runtime has handled everything sent so far and its picture is drawn.
  window.zephonSync = () => new Promise((resolve) => {
    const n = ++syncNumber;
    syncs.set(n, resolve);
    send('sync ' + n);
  });

  function connect() {
    const base = location.pathname.replace(/[^/]*$/, '');
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + base + 'ws?token=' + encodeURIComponent(token));
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      status.textContent = '';
      canvas.focus();
    };
    socket.onmessage = (e) => {
      if (typeof e.data === 'string') {
        stats.bytes += e.data.length;
        note(e.data);
      } else {
        stats.bytes += e.data.byteLength;
        const data = e.data;
        drawing = drawing.then(() => drawFrame(data));
      }
    };
    socket.onclose = () => {
      status.textContent = 'The connection to the application has ended.';
    };
  }

  // Browser key names to the names the runtime knows.
  const keyNames = {
    ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down', Escape: 'Esc',
    Enter: 'Enter', Tab: 'Tab', Backspace: 'Backspace', Delete: 'Delete', Insert: 'Insert',
    Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown', ' ': 'Space', Pause: 'Break',
  };
  for (let i = 1; i <= 12; ++i) keyNames['F' + i] = 'F' + i;

  document.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    const prefix = (e.shiftKey ? 'Shift+' : '') + (e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '');
    let name = keyNames[e.key];
    if (name === 'Enter' && e.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD) name = 'PadEnter';
    const single = [...e.key].length === 1;
    if (name) {
      send('key ' + prefix + name);
    } else if (single && (e.ctrlKey || e.altKey)) {
      if (!/^[!-~]$/.test(e.key)) return;
      send('key ' + prefix + e.key);
    } else if (single) {
      send('text ' + e.key);  // Hebrew letters too: the runtime turns them into code page 862
    } else {
      return;
    }
    stats.keyAt = performance.now();
    e.preventDefault();
    startAudio();
  });

  function pointOf(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    return [Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1)];
  }
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }
  const buttons = { 0: 1, 2: 2, 1: 3 };
  let last = '';
  function mouse(action, e) {
    const button = action === 'move' ? 1 : buttons[e.button];
    if (!button) return;
    const [x, y] = pointOf(e);
    if (action === 'move') {
      if (last === x + ' ' + y) return;
      last = x + ' ' + y;
    }
    send(['mouse', action, button, x, y, modifiers(e)].join(' '));
  }
  canvas.addEventListener('mousedown', (e) => {
    mouse(e.detail >= 2 ? 'double' : 'down', e);
    e.preventDefault();
    canvas.focus();
    startAudio();
  });
  canvas.addEventListener('mouseup', (e) => mouse('up', e));
  canvas.addEventListener('mousemove', (e) => mouse('move', e));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  connect();
})();
