// What the program in WebAssembly asks of its page (src/web/main.cpp and
// browser_clock.cpp). The page passes its handlers in the module's options:
// onProgramOutput(bytes), onProgramEnd(exitCode), onFrame() (an animation
// frame in which the program has run: present now), onRetrace() (a new
// screen at a retrace, or the blank of the text mode), onScreen() (a new
// screen, the mode set's among them, came outside an animation frame),
// onCycled() (the colours have begun to cycle). A module whose `stopped`
// is set never wakes again: the page has dropped it.
mergeInto(LibraryManager.library, {
  web_wait_frame__deps: ['$callUserCallback'],
  web_wait_frame: function() {
    Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() {
        if (Module['stopped']) return;
        Module['webInFrame'] = true;
        try {
          callUserCallback(wakeUp);
        } finally {
          Module['webInFrame'] = false;
        }
        if (Module['onFrame']) Module['onFrame']();
      });
    });
  },

  web_output: function(text, length) {
    if (Module['onProgramOutput']) Module['onProgramOutput'](HEAPU8.slice(text, text + length));
  },

  web_screen: function() {
    if (Module['onRetrace']) Module['onRetrace']();
    if (!Module['webInFrame'] && Module['onScreen']) Module['onScreen']();
  },

  web_mode_screen: function() {
    if (!Module['webInFrame'] && Module['onScreen']) Module['onScreen']();
  },

  web_cycled: function() {
    if (Module['onCycled']) Module['onCycled']();
  },

  web_ended: function(code) {
    if (Module['onProgramEnd']) Module['onProgramEnd'](code);
  },
});
