#pragma once
// The protocol trace: every command sent, every final reply line and every
// text line read, one line each, in the order they happen. Lines use the same
// transcript form as the tests' scripted servers ("C: " for what the client
// sent, "S: " for what it read), so a user's trace replays as a fixture.
// Passwords never reach it.
#include <functional>
#include <string>

#include "net/user_feedback.h" // TraceSink, setTraceSink

// Creates (overwrites) the file and sends the trace to it; false when it
// cannot be created, and the destination is then unchanged.
bool setTraceFile(const std::string& path);
// Closes a trace file; lines go to the trace sink (or standard output) again.
void closeTraceFile();

// Whether the trace is on (the `debug` / `dbfile` settings).
bool traceOn();

// Writes one line to the destination whether the trace is on or not. The
// program itself writes through the functions below, which ask traceOn:
// a line written with the trace off would open the GUI's trace window.
void writeTraceDestination(const std::string& line);

// When the trace is on: the line as it stands (the socket layer's
// "error : <n>" of a connect that failed).
void traceNote(const std::string& line);

// When the trace is on: "C: " + the command with any password masked.
void traceCommand(const std::string& command);
// When the trace is on: "S: " + the line.
void traceReceived(const std::string& line);

// "PASS x", "AUTHINFO PASS x", "AUTH PLAIN x" and "AUTH LOGIN x" (any case)
// with x replaced by "****"; any other command unchanged.
std::string maskPassword(const std::string& command);
