/*
 * Each event's account test is a parenthesized SQL fragment over a journal line aliased a: an
 * account-code prefix matched with LIKE on BALCO, and a side chosen by a positive CREDI or DEBIT
 * amount. The text is spliced into the query as it stands, so the query must alias its journal
 * table as a. The outer parentheses let the fragment be joined with "and" without changing its or.
 */
#pragma once
// Account tests (account prefix and side of a journal line) that the
// journal-entry queries and the posting sections both use: one text each,
// named after the accounting event (EVTCE) whose journal-entry select takes it.

namespace xmlgen::accounts {

inline constexpr const char* kEvento1 =
    "((a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '5211%' and a.DEBIT > 0.00))";
inline constexpr const char* kEvento2 =
    "((a.BALCO like '6211%' and a.CREDI > 0.00) or (a.BALCO like '52121%' and a.DEBIT > 0.00))";
inline constexpr const char* kEvento8 =
    "((a.BALCO like '62211%' and a.CREDI > 0.00) or (a.BALCO like '5221101%' and a.DEBIT > 0.00))";
inline constexpr const char* kEvento51 =
    "((a.BALCO like '6221303%' and a.DEBIT > 0.00) or (a.BALCO like '6221304%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento53 =
    "((a.BALCO like '6221301%' and a.DEBIT > 0.00) or (a.BALCO like '6221303%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento83 =
    "((a.BALCO like '6321%' and a.DEBIT > 0.00) or (a.BALCO like '6322%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento85 =
    "((a.BALCO like '6313%' and a.DEBIT > 0.00) or (a.BALCO like '6314%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento86 =
    "((a.BALCO like '6311%' and a.DEBIT > 0.00) or (a.BALCO like '6313%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento89 =
    "((a.BALCO like '62211%' and a.DEBIT > 0.00) or (a.BALCO like '5221904%' and a.CREDI > 0.00))";
// Mirror of kEvento1: the same prefixes, with the debit and credit sides swapped.
inline constexpr const char* kEvento148 =
    "((a.BALCO like '6211%' and a.DEBIT > 0.00) or (a.BALCO like '5211%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento231 =
    "((a.BALCO like '6221302%' and a.DEBIT > 0.00) or (a.BALCO like '6221303%' and a.CREDI > 0.00))";
inline constexpr const char* kEvento267 =
    "((a.BALCO like '2371101%' and a.DEBIT > 0.00) or (a.BALCO like '2371102%' and a.CREDI > 0.00))";
// Mirror of kEvento267: the same two prefixes with the sides swapped.
inline constexpr const char* kEvento268 =
    "((a.BALCO like '2371101%' and a.CREDI > 0.00) or (a.BALCO like '2371102%' and a.DEBIT > 0.00))";
// Both branches use one prefix, so any line under 53 with a positive credit or a positive debit
// passes; kEvento455 does the same for 63.
inline constexpr const char* kEvento443 =
    "((a.BALCO like '53%' and a.CREDI > 0.00) or (a.BALCO like '53%' and a.DEBIT > 0.00))";
inline constexpr const char* kEvento455 =
    "((a.BALCO like '63%' and a.CREDI > 0.00) or (a.BALCO like '63%' and a.DEBIT > 0.00))";

}  // namespace xmlgen::accounts
