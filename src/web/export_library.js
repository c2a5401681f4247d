// What the export in WebAssembly (src/web/export.cpp) asks of its worker:
// onExportProgress(done, total), the frames encoded so far out of all.
mergeInto(LibraryManager.library, {
  web_export_progress: function(done, total) {
    if (Module['onExportProgress']) Module['onExportProgress'](done, total);
  },
});
