#pragma once
// The kit's start-up and the drop-file driver.

#include <string>

void InitDoor();
void SetDoorDefaults();
void GetDorinfo();

// The node's drop file as a DOS path: DOOR_DROPFILE (`setting`) names the file or the directory
// that holds it, so that nodes sharing one door directory each read their own; unset ("") the
// door directory's.
std::string DropFileName(const std::string& setting);
