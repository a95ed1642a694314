// The page's side of the web host: the canvas, the sound output, keys and fullscreen, the
// console text, the module page's file and status, and the state that checks read
// (ZorbelinePage.state). The program (zorbeline.js) calls in through the functions of
// host/web/page.cpp; the address's query becomes its command line (?seed=7 is --seed 7).
'use strict';

const ZorbelinePage = (() => {
  const pageName = document.body.dataset.page;
  const $ = (id) => document.getElementById(id);

  // What a check or a measurement reads.
  const state = {
    page: pageName,
    readyMs: null,       // the program is loaded and waits for the viewer (or runs)
    startedMs: null,     // the viewer started it
    firstFrameMs: null,  // the first picture was drawn
    virtualSeconds: 0,
    framesPresented: 0,
    underruns: 0,
    ended: false,
    exitCode: null,
    frames: {},          // captured frames by number (RGBA bytes)
    sound: null,         // captured sound (16-bit interleaved stereo)
    soundRate: 0,
    messages: [],
    console: '',
    song: null,          // the module page's last status
    soundOutput: null,   // 'worklet' or 'script-processor'

    pictureOffsets: [],  // the last pictures' virtual time less that of the sound heard, ms
  };

  function message(text) {
    state.messages.push(text);
    const box = $('message');
    box.textContent = text;
    box.classList.remove('hidden');
  }

  // --- The picture ---------------------------------------------------------------------
  const canvas = $('screen');
  const screen = canvas ? canvas.getContext('2d', {alpha: false}) : null;
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(320, 200);
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d');
  let canvasChanged = true;

  function fitCanvas() {
    if (!canvas) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(window.innerWidth * ratio));
    const height = Math.max(1, Math.round(window.innerHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      canvasChanged = true;
    }
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  function canvasSize() {
    fitCanvas();
    const changed = canvasChanged;
    canvasChanged = false;
    return {width: canvas ? canvas.width : 320, height: canvas ? canvas.height : 200, changed};
  }

  // Sharp-bilinear as on the desktop: whole multiples by nearest neighbour, then the
  // fraction that is left by linear filtering (or nothing more with whole multiples only).
  function present(rgba, x, y, w, h, px, py, linear) {
    if (!screen) return;
    image.data.set(rgba);
    sourceContext.putImageData(image, 0, 0);
    if (prescaled.width !== 320 * px || prescaled.height !== 200 * py) {
      prescaled.width = 320 * px;
      prescaled.height = 200 * py;
    }
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(source, 0, 0, prescaled.width, prescaled.height);
    screen.fillStyle = '#000';
    screen.fillRect(0, 0, canvas.width, canvas.height);
    screen.imageSmoothingEnabled = linear;
    screen.imageSmoothingQuality = 'low';
    screen.drawImage(prescaled, x, y, w, h);
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    canvas.classList.remove('hidden');
    $('console').classList.add('hidden');
  }

  function showConsole(text) {
    state.console = text;
    const box = $('console');
    if (!box) return;
    box.textContent = text;
    box.classList.remove('hidden');
    if (canvas) canvas.classList.add('hidden');
  }

  // --- Fullscreen ----------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  if ($('fullscreen')) {
    $('fullscreen').addEventListener('click', (event) => {
      event.stopPropagation();
      toggleFullscreen();
    });
  }
  if (pageName === 'show') document.addEventListener('dblclick', toggleFullscreen);

  // The fullscreen button and the pointer show while the pointer moves, and go after a while.
  let pointerTimer = null;
  window.addEventListener('pointermove', () => {
    document.body.classList.add('pointer');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer'), 2000);
  });

  // --- Keys ----------------------------------------------------------------------------
  // Keys go to the machine once it runs; F11 stays the page's fullscreen toggle and never
  // reaches it, as on the desktop. Keys held with Ctrl or Meta are the browser's.
  const keys = [];
  let takingKeys = false;
  let onStartKey = null;
  function onKey(event, down) {
    if (event.code === 'F11') {
      event.preventDefault();
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    if (event.ctrlKey || event.metaKey) return;
    if (down && onStartKey) {
      event.preventDefault();
      onStartKey();
      return;
    }
    if (!takingKeys || event.target instanceof HTMLInputElement) return;
    event.preventDefault();
    keys.push({code: event.code, key: event.key, down});
  }
  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));
  function nextKey() {
    return keys.shift() || null;
  }

  // --- The browser's turns -------------------------------------------------------------
  // The time of the display frame being drawn: the program draws at most once in each.
  let displayFrameTime = 0;
  const tick = (time) => {
    displayFrameTime = time;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  function displayFrame() {
    return displayFrameTime;
  }
  // The display's refresh rate from the lower quartile of the recent frame intervals, so
  // the frames that came late do not lower it.
  const intervals = [];
  let lastTick = 0;
  const measure = (time) => {
    if (lastTick > 0 && time > lastTick) {
      intervals.push(time - lastTick);
      if (intervals.length > 60) intervals.shift();
    }
    lastTick = time;
    requestAnimationFrame(measure);
  };
  requestAnimationFrame(measure);
  function displayRefreshHz() {
    if (intervals.length < 10) return 60;
    const sorted = [...intervals].sort((a, b) => a - b);
    return 1000 / sorted[Math.floor(sorted.length / 4)];
  }
  // A frame of the browser's, or a tenth of a second where none comes (a hidden tab).
  function animationFrame() {
    return new Promise((resolve) => {
      let done = false;
      const wake = (time) => {
        if (done) return;
        done = true;
        if (time !== undefined) displayFrameTime = time;
        resolve();
      };
      requestAnimationFrame(wake);
      setTimeout(wake, 100);
    });
  }
  // A message to ourselves comes back after the browser's pending work, without the delay
  // that nested timeouts get.
  const turnChannel = new MessageChannel();
  const turnWaiters = [];
  turnChannel.port1.onmessage = () => {
    const wake = turnWaiters.shift();
    if (wake) wake();
  };
  function yieldTurn() {
    return new Promise((resolve) => {
      turnWaiters.push(resolve);
      turnChannel.port2.postMessage(0);
    });
  }

  // --- Sound ---------------------------------------------------------------------------
  // The machine's frames go to the worklet; the worklet's reports of what it has played,
  // carried forward by the context's clock between reports, are the audio clock. A hidden
  // tab suspends the context, so the machine waits with it.
  const sound = {
    context: null,
    node: null,
    rate: 0,
    written: 0,
    played: 0,
    reportTime: 0,
    playing: false,
    underruns: 0,
    send: null,
    blockFrames: 128,

    // Opens the output at `rate`; within a gesture the context starts at once, otherwise at
    // the next click or key. The queue runs in an
    // audio worklet, or where the page has none (browsers offer worklets only to https and
    // localhost pages) in a ScriptProcessor on the page's thread, with larger blocks.
    async open(rate) {
      this.close();
      if (!window.AudioContext) return 0;
      try {
        const context = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
        this.context = context;
        const output = await this.worklet(context).catch((error) => {
          console.info('sound through a ScriptProcessor (' + error.message + ')');
          return this.scriptProcessor(context);
        });
        if (this.context !== context) return 0;
        this.node = output.node;
        this.send = output.send;
        state.soundOutput = output.kind;
        this.blockFrames = output.blockFrames;
        output.node.connect(context.destination);
        this.rate = rate;
        this.written = 0;
        this.played = 0;
        this.reportTime = context.currentTime;
        this.playing = false;
        this.underruns = 0;
        if (context.state !== 'running' && !document.hidden) context.resume().catch(() => {});
        return 1;
      } catch (error) {
        console.warn('no sound output:', error);
        this.close();
        return 0;
      }
    },
    async worklet(context) {
      if (!context.audioWorklet) throw new Error('no audio worklet on this page');
      await context.audioWorklet.addModule('sound-worklet.js');
      const node = new AudioWorkletNode(context, 'machine-sound', {numberOfInputs: 0, outputChannelCount: [2]});
      node.port.onmessage = (event) => this.report(event.data);
      return {kind: 'worklet', node, blockFrames: 128, send: (message, transfer) => node.port.postMessage(message, transfer || [])};
    },
    async scriptProcessor(context) {
      const {SoundQueue} = await import('./sound-queue.js');
      const queue = new SoundQueue();
      const blockFrames = 2048;
      const node = context.createScriptProcessor(blockFrames, 0, 2);
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer;
        queue.pull(out.getChannelData(0), out.getChannelData(1));
        // The frames counted have all been played once this block has.
        const end = event.playbackTime + out.length / context.sampleRate;
        this.report({played: queue.played, underruns: queue.underruns, time: end, playing: queue.started});
      };
      return {kind: 'script-processor', node, blockFrames, send: (message) => queue.receive(message)};
    },
    report(data) {
      this.played = data.played;
      this.reportTime = data.time;
      this.playing = data.playing;
      this.underruns = data.underruns;
      state.underruns = this.underruns;
    },
    // The output plays once this many frames are queued.
    startAt(frames) {
      if (this.node) this.send({startAt: frames});
    },
    write(heap, index, frames) {
      if (!this.node) return;
      const block = heap.slice(index, index + 2 * frames);
      this.send(block, [block.buffer]);
      this.written += frames;
    },
    // The output's frame count at a context time: what it reported, carried on at the rate
    // while it plays.
    framesAt(time) {
      return this.played + (this.playing ? (time - this.reportTime) * this.rate : 0);
    },
    // Frames written and not yet taken by the output.
    queuedFrames() {
      if (!this.node) return 0;
      const now = this.context.state === 'running' ? this.context.currentTime : this.reportTime;
      return Math.max(0, this.written - Math.min(this.framesAt(now), this.written));
    },
    // The stream's frame heard now: what the output has played, carried on by the context's
    // clock and less the output's latency. The output's timestamp says which context time is
    // heard at which moment of the page's clock, so this moves smoothly between reports.
    heardFrame() {
      if (!this.node) return 0;
      const c = this.context;
      let heard = c.currentTime - (c.outputLatency || c.baseLatency || 0);
      if (c.state === 'running' && c.getOutputTimestamp) {
        const stamp = c.getOutputTimestamp();
        if (stamp.performanceTime > 0) heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      } else if (c.state !== 'running') {
        heard = this.reportTime - (c.outputLatency || c.baseLatency || 0);
      }
      return Math.max(0, Math.min(this.framesAt(heard), this.written));
    },
    close() {
      if (this.node) this.send('end');
      if (this.context) this.context.close().catch(() => {});
      this.context = null;
      this.node = null;
    },
  };
  document.addEventListener('visibilitychange', () => {
    if (!sound.context) return;
    if (document.hidden) {
      sound.context.suspend().catch(() => {});
    } else {
      sound.context.resume().catch(() => {});
    }
  });
  // A context opened without a gesture (a dropped file) starts at the next one.
  const resumeSound = () => {
    if (sound.context && sound.context.state === 'suspended' && !document.hidden) sound.context.resume().catch(() => {});
  };
  window.addEventListener('pointerdown', resumeSound);
  window.addEventListener('keydown', resumeSound);

  // --- The show's start ----------------------------------------------------------------
  // Browsers play sound only after a gesture: a click, a tap or a key starts the show, and
  // the sound is opened inside it.
  function waitForStart(rate) {
    const prompt = $('start');
    prompt.classList.remove('hidden');
    return new Promise((resolve) => {
      let started = false;
      const start = () => {
        if (started) return;
        started = true;
        onStartKey = null;
        prompt.removeEventListener('click', start);
        prompt.classList.add('hidden');
        state.startedMs = performance.now();
        takingKeys = true;
        sound.open(rate).then(resolve);
      };
      onStartKey = start;
      prompt.addEventListener('click', start);
    });
  }

  // --- The module page -----------------------------------------------------------------
  const player = {
    pending: null,   // the file picked last and not yet handed over
    wakeWaiter: null,
    fileName: '',

    async nextModule(path) {
      takingKeys = true;
      for (;;) {
        if (!this.pending) await new Promise((resolve) => (this.wakeWaiter = resolve));
        const file = this.pending;
        this.pending = null;
        try {
          const bytes = new Uint8Array(await file.arrayBuffer());
          const folder = path.substring(0, path.lastIndexOf('/'));
          FS.mkdirTree(folder);
          FS.writeFile(path, bytes);
          $('message').classList.add('hidden');
          this.fileName = file.name;
          return file.name;
        } catch (error) {
          message(file.name + ': ' + error);
        }
      }
    },
    waiting() {
      return this.pending !== null;
    },
    give(file) {
      if (!file) return;
      this.pending = file;
      const wake = this.wakeWaiter;
      this.wakeWaiter = null;
      if (wake) wake();
    },
    status(s) {
      state.song = s;
      $('song-name').textContent = s.name ? s.name + ' (' + this.fileName + ')' : this.fileName;
      // A file dropped before any click leaves the sound waiting for a gesture.
      const waitingForGesture = sound.context && sound.context.state === 'suspended' && !document.hidden;
      $('hint').classList.toggle('hidden', !waitingForGesture);
      const time = (seconds) => {
        const whole = Math.floor(seconds);
        return String(Math.floor(whole / 60)).padStart(2, '0') + ':' + String(whole % 60).padStart(2, '0');
      };
      const pad = (n, width) => String(n).padStart(width, '0');
      const total = s.total > 0 ? ' / ' + time(s.total) : '';
      $('song-facts').textContent =
          'order ' + pad(s.order, 3) + '/' + pad(s.orders, 3) + '  row ' + pad(s.row, 2) + '  speed ' + s.speed + '/' +
          s.tempo + '  ' + time(s.elapsed) + total + (s.ended ? '  [end]' : s.paused ? '  [paused]' : '');
      $('song-bar').style.width = (s.total > 0 ? Math.min(100, 100 * s.elapsed / s.total) : 0) + '%';
      const meters = $('meters');
      while (meters.children.length < s.levels.length) {
        const meter = document.createElement('div');
        meter.className = 'meter';
        meter.appendChild(document.createElement('span'));
        meters.appendChild(meter);
      }
      while (meters.children.length > s.levels.length) meters.lastChild.remove();
      s.levels.forEach((level, k) => {
        const meter = meters.children[k];
        meter.classList.toggle('muted', ((s.muted >>> k) & 1) === 1);
        meter.firstChild.style.height = (100 * Math.min(level, 64) / 64) + '%';
      });
    },
  };
  if (pageName === 'player') {
    const input = $('file');
    input.addEventListener('change', () => {
      player.give(input.files[0]);
      input.value = '';
    });
    const drop = $('drop');
    drop.addEventListener('dragover', (event) => {
      event.preventDefault();
      drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', (event) => {
      event.preventDefault();
      drop.classList.remove('over');
      player.give(event.dataTransfer.files[0]);
    });
  }

  // --- Reports -------------------------------------------------------------------------
  function progress(seconds, presented, underruns) {
    state.virtualSeconds = seconds;
    state.framesPresented = presented;
    state.underruns = underruns;
  }
  function ended(code, seconds) {
    state.ended = true;
    state.exitCode = code;
    state.virtualSeconds = seconds;
    takingKeys = false;
    // The show's page offers the show again, a moment later (so the key that ended it does
    // not start it at once).
    const again = $('again');
    if (!again) return;
    setTimeout(() => {
      again.classList.remove('hidden');
      onStartKey = () => location.reload();
      document.addEventListener('click', onStartKey);
    }, 1000);
  }
  function pictureOffset(ms) {
    state.pictureOffsets.push(ms);
    if (state.pictureOffsets.length > 2000) state.pictureOffsets.shift();
  }
  function capturedFrame(number, rgba) {
    state.frames[number] = rgba;
  }
  function capturedSound(samples, rate) {
    state.sound = samples;
    state.soundRate = rate;
  }

  // The address's query as the program's command line, after the page's name.
  function commandLine() {
    const args = [pageName];
    for (const [name, value] of new URLSearchParams(location.search)) {
      args.push('--' + name);
      if (value !== '') args.push(value);
    }
    return args;
  }

  return {
    state, sound, player, message, canvasSize, present, showConsole, nextKey, displayFrame, displayRefreshHz, animationFrame, yieldTurn,
    waitForStart, progress, ended, pictureOffset, capturedFrame, capturedSound, commandLine,
  };
})();

// The program's settings: started by hand once its files are in, printing to the console.
var Module = {
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    ZorbelinePage.state.readyMs = performance.now();
    Module.callMain(ZorbelinePage.commandLine());
  },
  onAbort: (what) => ZorbelinePage.message('The program stopped: ' + what),
};
window.addEventListener('error', (event) => ZorbelinePage.message('The page failed: ' + event.message));
