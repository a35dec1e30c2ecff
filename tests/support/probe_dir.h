#pragma once
// A temporary door directory for the kit probe, with a drop file for a remote caller on COM1.

#include <string>

#include "support/door_process.h"

class ProbeDir {
 public:
  explicit ProbeDir(const char* prefix) : path_(MakeTempDir(prefix)) {
    WriteFileBytes(path_ + "/DORINFO1.DEF",
                   "TEST BBS\r\nSYSOP\r\nONE\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
                   "NEW YORK, NY\r\n0\r\n100\r\n60\r\n");
  }
  ~ProbeDir() { RemoveTree(path_); }
  ProbeDir(const ProbeDir&) = delete;
  ProbeDir& operator=(const ProbeDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
