#pragma once
// Why the calling thread's last file open or read failed, or the problem of
// the last bad file it reported, in words ("there is no such file"): empty
// when nothing failed since its last open. File access sets it; whoever
// reports a file that could not be loaded names the cause with it.
class Orvan_FileProblem
{
public:
    static const char* Get();
    static void Set(const char* pszProblem);
};
