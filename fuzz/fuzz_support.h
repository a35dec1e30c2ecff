#pragma once
// What every fuzz target shares: a private scratch directory where door code runs, files
// written there from the input, and a fresh door kit (session, local console, scripted FOSSIL).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ScriptedFossil;

// The input as text.
std::string_view InputText(const uint8_t* data, std::size_t size);

// Writes `bytes` to `name` in the process's scratch directory.
void WriteScratchFile(const std::string& name, std::string_view bytes);

// A fresh remote session on COM1 with the local console in memory and a scripted FOSSIL whose
// carrier drops when the queued keys run out; returns the driver.
ScriptedFossil& ResetKit(std::string_view callerKeys = {});
// What the kit's local console showed as its transcript since the last ResetKit.
const std::string& KitTranscript();

// Runs door code as the door does, in the scratch directory; a halt is an ordinary end here.
void RunHalting(const std::function<void()>& body);
