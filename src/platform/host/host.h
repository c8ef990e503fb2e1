// What the host platform's pieces share among themselves (not the core).
#pragma once

// Runs once on every way out, before the process ends: the emulated DOS
// memory saves its session file here.
void HostBeforeExit();

// A break (Ctrl-C) is noticed, as on DOS, at the next call of a platform
// service, where the run can end in order (the session file saved) with exit
// code 255. A second break before then ends the process at once.
void HostCheckBreak();
// True once a break has come; the end of the run then has exit code 255.
bool HostBreakPending();
// Takes SIGINT for the break; main calls it first.
void HostInstallBreak();

// The process's command line, kept by main for ParamCount and ParamStr.
extern int HostArgc;
extern char** HostArgv;
