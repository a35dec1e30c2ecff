/*
 * Makes and describes terminal settings, and checks that a door has made its line raw without
 * changing the speed.
 */
#include "support/pty_settings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

termios CookedSettings() {
  // The pty is opened only to read the driver's defaults; the settings returned are a plain copy
  // that outlives it.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  tcgetattr(master, &tio);
  close(master);
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tio.c_cc[VERASE] = '\b';
  tio.c_lflag &= ~ECHOE;
  return tio;
}

std::string SettingsText(const termios& tio) {
  // With 32-bit values the longest text is 90 characters, which fits.
  char text[96];
  std::snprintf(text, sizeof text, "iflag %x oflag %x cflag %x lflag %x speed %u/%u cc",
                tio.c_iflag, tio.c_oflag, tio.c_cflag, tio.c_lflag, cfgetispeed(&tio),
                cfgetospeed(&tio));
  std::string result = text;
  for (cc_t c : tio.c_cc) result += " " + std::to_string(c);
  return result;
}

void ExpectRawAtTheSameSpeed(DoorProcess& door, const termios& before) {
  termios now{};
  // A failure here leaves only this function; the calling test goes on.
  ASSERT_TRUE(door.PtySettings(now));
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << SettingsText(now);
  EXPECT_EQ(now.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON), 0u) << SettingsText(now);
  EXPECT_EQ(now.c_oflag & OPOST, 0u) << SettingsText(now);
  // One comparison covers both: eight data bits and parity off.
  EXPECT_EQ(now.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8)) << SettingsText(now);
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before));
}
