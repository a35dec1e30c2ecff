#pragma once
// The numbers of TSTRING.TXT's lines, by what each line says.

constexpr int kNotFoundLine = 1;           // the caller is not in the user file
constexpr int kPausePromptLine = 2;        // "press a key", erased by its length
constexpr int kNothingToVoteLine = 3;      // no new user waits for this voter
constexpr int kMenuHeadingLine = 4;        // how many new users wait
constexpr int kChoiceLine = 5;             // the ballot's prompt
constexpr int kAnswersQuestionLine = 6;    // read the questionnaire answers?
constexpr int kCommentsQuestionLine = 7;   // read the other voters' comments?
constexpr int kVoteKeyLine = 8;            // Y, N or A
constexpr int kCommentQuestionLine = 9;    // leave a comment?
constexpr int kCommentHeadingLine = 10;    // how to type the comment
constexpr int kCommentInputLine = 11;      // before the comment's input
constexpr int kStatisticsHeadingLine = 12; // a queued new user's own standing
constexpr int kVoterGreetingLine = 13;     // a voter enters the booth
constexpr int kBallotEntryLine = 14;       // one ballot entry, with its list codes
constexpr int kYesVoteLine = 15;
constexpr int kNoVoteLine = 16;
constexpr int kAbstainVoteLine = 17;
constexpr int kCommentEntryLine = 18;      // one earlier comment, with its comment codes
constexpr int kValidatedLine = 19;
constexpr int kDeletedLine = 20;
constexpr int kStartUpLine = 21;           // the greeting at start-up

constexpr int kPromptLineCount = kStartUpLine;
