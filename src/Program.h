#pragma once
// Start-up, shared by the program and its tests.

// Before the application object exists: one raster pixel is one screen pixel,
// whatever the screen's scale.
void PrepareEnvironment();

// With the application object: the control panel, and inside its creation the
// view window, which ends the program when it is closed.
void StartProgram();
