#pragma once
// The kit's start-up and the drop-file driver.

void InitDoor();
void SetDoorDefaults();
void GetDorinfo();
