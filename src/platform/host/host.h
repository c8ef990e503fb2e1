// What the host platform's pieces share among themselves (not the core).
#pragma once

// Runs once on every way out, before the process ends: the emulated DOS
// memory saves its session file here.
void HostBeforeExit();

// The process's command line, kept by main for ParamCount and ParamStr.
extern int HostArgc;
extern char** HostArgv;
