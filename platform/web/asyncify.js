// SPDX-License-Identifier: GPL-3.0-or-later
// The one-thread page's waits (host_asyncify.cpp): the program's stack is
// put away through Asyncify, the browser runs, and the callback given to
// Asyncify.handleSleep resumes the program. A wait for a key is woken by
// the key's event, a yield by a message to the page itself (a timer of 0 ms
// is held to 4 ms once timers nest, which would cost a quarter of the time
// of a picture), a wait for a frame by the browser's next frame.
mergeInto(LibraryManager.library, {
  $waits: {
    wake: null,     // resumes a program that waits for a key
    resume: null,   // resumes a program that yielded
    channel: null,  // made at the first yield
  },

  web_sleep_until_woken__deps: ['$waits', '$Asyncify'],
  web_sleep_until_woken: function() {
    Asyncify.handleSleep(function(wakeUp) { waits.wake = wakeUp; });
  },

  // The event that woke the program is still being handled: it resumes
  // once that is done.
  web_wake__deps: ['$waits'],
  web_wake: function() {
    var wake = waits.wake;
    waits.wake = null;
    if (wake) queueMicrotask(wake);
  },

  web_await_frame__deps: ['$Asyncify'],
  web_await_frame: function() {
    Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
  },

  web_yield__deps: ['$waits', '$Asyncify'],
  web_yield: function() {
    if (!waits.channel) {
      waits.channel = new MessageChannel();
      waits.channel.port1.onmessage = function() {
        var resume = waits.resume;
        waits.resume = null;
        if (resume) resume();
      };
    }
    Asyncify.handleSleep(function(wakeUp) {
      waits.resume = wakeUp;
      waits.channel.port2.postMessage(0);
    });
  },
});
