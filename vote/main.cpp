#include "platform/halt.h"

int main() {
  return RunDoor([] {});
}
