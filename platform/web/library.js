// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the web front-end (frontend.cpp), in both builds: the
// canvas, the speaker, and the download of the pictures that the program
// saves; asyncify.js has the one-thread build's waits. Everything here runs
// on the page's thread: the calls that the threaded build's program makes
// from its own (the tone, the end) are sent there without waiting.
//
// The canvas is drawn from a copy of the screen's pixels: a picture cannot
// be made straight from memory that the page shares with its workers.
//
// The speaker is one square-wave oscillator (the browser's is band-limited)
// behind a gain that ramps in and out, so that notes start and stop without
// a click. It sounds one tone at a time: a BEL's beep is a tone like any
// other, which the machine gives it.
//
// The address: the front door (vortalis-web.cpp) puts each place the
// picture settles on into it.
//
// Saved pictures: every file that the program opens for writing in the
// page's in-memory file system is offered as a download under its own name
// when the program closes it.
mergeInto(LibraryManager.library, {
  $page: {
    speaker: {volume: 0, rampSeconds: 0},
    audio: null,       // {context, oscillator, gain}, from the first gesture on
    toneHz: 0,
    source: null,      // the screen at its own size, before enlarging
    image: null,       // its pixels
  },

  web_start_page__deps: ['$page', '$FS', '$offerDownload'],
  web_start_page: function(volume, rampMs) {
    page.speaker = {volume: volume, rampSeconds: rampMs / 1000};
    // The right button and the back and forward buttons are the program's:
    // no menu, no going through the browser's history.
    var screen = document.getElementById('screen');
    screen.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    screen.addEventListener('mouseup', function(event) {
      if (event.button === 3 || event.button === 4) event.preventDefault();
    });
    // A button pressed over the canvas holds the mouse until it is let go,
    // as a window does: the canvas captures the pointer, so that its moves
    // and its release come to the canvas wherever they happen.
    screen.addEventListener('pointerdown', function(event) {
      screen.setPointerCapture(event.pointerId);
    });
    var close = FS.close;
    FS.close = function(stream) {
      var written = (stream.flags & {{{ cDefine('O_ACCMODE') }}}) !== {{{ cDefine('O_RDONLY') }}};
      var path = stream.path;
      close(stream);
      if (written && path) offerDownload(path);
    };
  },

  $offerDownload__deps: ['$FS'],
  $offerDownload: function(path) {
    var name = path.substring(path.lastIndexOf('/') + 1);
    var blob = new Blob([FS.readFile(path)], {type: 'application/octet-stream'});
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  },

  // The pointer over the screen: nothing over text (0), a cross over a
  // picture (1), and the busy pointer while a slow picture is computed (2).
  web_pointer: function(shape) {
    document.getElementById('screen').style.cursor = ['none', 'crosshair', 'wait'][shape];
  },

  // The document's title, and the line beside the canvas that says what
  // the program tells around its screen.
  web_surroundings: function(title, line) {
    document.title = UTF8ToString(title);
    document.getElementById('caption').textContent = UTF8ToString(line);
  },

  web_focus: function() {
    document.getElementById('screen').focus();
  },

  web_show__deps: ['$page'],
  web_show: function(rgba, width, height, factorX, factorY, x, y, destinationWidth,
                     destinationHeight, pixelRatio) {
    var canvas = document.getElementById('screen');
    if (!page.source) page.source = document.createElement('canvas');
    var source = page.source;
    if (source.width !== width || source.height !== height) {
      source.width = width;
      source.height = height;
    }
    if (!page.image || page.image.width !== width || page.image.height !== height)
      page.image = new ImageData(width, height);
    page.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    source.getContext('2d').putImageData(page.image, 0, 0);
    var sharpWidth = width * factorX, sharpHeight = height * factorY;
    if (canvas.width !== sharpWidth || canvas.height !== sharpHeight) {
      canvas.width = sharpWidth;
      canvas.height = sharpHeight;
    }
    // The screen's own size, for whoever reads the canvas back.
    canvas.dataset.screen = width + 'x' + height;
    var context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, sharpWidth, sharpHeight);
    var style = canvas.style;
    style.left = (x / pixelRatio) + 'px';
    style.top = (y / pixelRatio) + 'px';
    style.width = (destinationWidth / pixelRatio) + 'px';
    style.height = (destinationHeight / pixelRatio) + 'px';
  },

  $speakerApply__deps: ['$page'],
  $speakerApply: function() {
    var audio = page.audio;
    if (!audio) return;
    var now = audio.context.currentTime, s = page.speaker;
    var nyquist = audio.context.sampleRate / 2;
    var frequency = audio.oscillator.frequency, gain = audio.gain.gain;
    frequency.cancelScheduledValues(now);
    gain.cancelScheduledValues(now);
    var level = function(hz) { return hz > 0 && hz < nyquist ? s.volume : 0; };
    if (page.toneHz > 0) frequency.setValueAtTime(page.toneHz, now);
    gain.setTargetAtTime(level(page.toneHz), now, s.rampSeconds / 3);
  },

  web_start_audio__deps: ['$page', '$speakerApply'],
  web_start_audio: function() {
    if (page.audio) {
      if (page.audio.context.state === 'suspended') page.audio.context.resume();
      return;
    }
    var AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    var context = new AudioContext();
    var oscillator = context.createOscillator();
    var gain = context.createGain();
    oscillator.type = 'square';
    gain.gain.value = 0;
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start();
    page.audio = {context: context, oscillator: oscillator, gain: gain};
    speakerApply();
  },

  web_tone__proxy: 'async',
  web_tone__deps: ['$page', '$speakerApply'],
  web_tone: function(frequencyHz) {
    page.toneHz = frequencyHz;
    speakerApply();
  },

  // The address without a load: the page's history entry takes the new
  // query in place of its own. From the program's thread too, which waits
  // for it (the query is its memory).
  web_address__proxy: 'sync',
  web_address: function(query) {
    history.replaceState(null, '', '?' + UTF8ToString(query));
  },

  web_ended__proxy: 'async',
  web_ended: function() {
    document.body.classList.add('ended');
  },
});
