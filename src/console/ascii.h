// The control characters that the console, the BDOS and the command processor act on.
#pragma once
#include <cstdint>

constexpr uint8_t CTRL_C = 0x03;  // break
constexpr uint8_t CTRL_E = 0x05;  // physical end of line
constexpr uint8_t BEL = 0x07;
constexpr uint8_t BS = 0x08;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t CTRL_P = 0x10;   // list echo on/off
constexpr uint8_t CTRL_Q = 0x11;   // resume output; like Ctrl-C, ends the illegal-call stop
constexpr uint8_t CTRL_R = 0x12;   // retype the line
constexpr uint8_t CTRL_S = 0x13;   // pause output
constexpr uint8_t CTRL_U = 0x15;   // discard the line
constexpr uint8_t CTRL_X = 0x18;   // erase the line
constexpr uint8_t CPM_EOF = 0x1A;  // end of a CP/M text file
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t DEL = 0x7F;
