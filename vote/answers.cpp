#include "vote/answers.h"

void ShowAnswers(std::string_view) {}
