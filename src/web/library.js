// What the program in WebAssembly asks of its page (src/web/web.cpp and
// browser_clock.cpp). The page passes its handlers in the module's options:
// onProgramOutput(bytes), onProgramEnd(exitCode), onScreen() (a new screen
// waits to be presented). A module whose `stopped`
// is set never wakes again: the page has dropped it.
mergeInto(LibraryManager.library, {
  web_sleep__deps: ['$callUserCallback'],
  web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      var wake = function() {
        if (!Module['stopped']) callUserCallback(wakeUp);
      };
      if (ms >= 1) {
        setTimeout(wake, Math.ceil(ms));
        return;
      }
      // Timers are rounded to whole (and, nested, 4) milliseconds; a message
      // to itself comes back as soon as the waiting events have run.
      if (!Module['yielder']) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() {
          var next = Module['afterYield'];
          Module['afterYield'] = null;
          if (next) next();
        };
        Module['yielder'] = channel.port2;
      }
      Module['afterYield'] = wake;
      Module['yielder'].postMessage(0);
    });
  },

  web_output: function(text, length) {
    if (Module['onProgramOutput']) Module['onProgramOutput'](HEAPU8.slice(text, text + length));
  },

  web_screen: function() {
    if (Module['onScreen']) Module['onScreen']();
  },

  web_ended: function(code) {
    if (Module['onProgramEnd']) Module['onProgramEnd'](code);
  },
});
