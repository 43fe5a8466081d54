// Named points in the steps of a change where a test build can stop the
// program dead, to show that a program killed at any step leaves the store
// whole. Built only into test builds (ORVA_FAULT_POINTS); elsewhere they are
// nothing at all.
//   POS_STOP_AT=STEP      the program kills itself when it reaches STEP
//   POS_STOP_AT=STEP#N    ... when it reaches STEP for the N-th time
//   POS_STEP_LOG=FILE     each step reached is appended to FILE, one a line
// A step of a file's save is named with the file: "save-written:products.txt".
#pragma once

#ifdef ORVA_FAULT_POINTS
void faultPoint(const char* step, const char* file = nullptr);
#else
inline void faultPoint(const char*, const char* = nullptr) {}
#endif
