#include "platform/dos_file.h"
#include "platform/halt.h"

int DosErrorFromErrno(int, bool writing) { return writing ? kDosDiskWrite : kDosDiskRead; }
std::string_view DosErrorText(int) { return "I/O error"; }
void FatalFileError(std::string_view, int dosError) { Halt(dosError); }
