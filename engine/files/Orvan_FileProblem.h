#pragma once
// Why the calling thread's last file open or read failed, or the problem of
// the last bad file it reported, in words ("there is no such file"): empty
// when nothing failed since its last open. File access sets it; whoever
// reports a file that could not be loaded names the cause with it.
//
// Every problem of a disc file is named in one line, once a run however often
// the file is opened again: the first report of a file prints, later ones of
// the same file (whatever their problem) do not.
class Orvan_FileProblem
{
public:
    static const char* Get();
    static void Set(const char* pszProblem);

    // One line about the disc file pszFile, printed when no line has named
    // it yet this run; false when one has.
    static bool Report(const char* pszFile, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // "File NAME could not be loaded: PROBLEM" for a file that cannot be
    // opened, "File NAME: PROBLEM" for one whose bytes are bad (the problem
    // becomes the thread's), each through Report.
    static void ReportUnopened(const char* pszFile, const char* pszProblem);
    static void ReportBad(const char* pszFile, const char* pszProblem);

    // While one lives, this thread's reports of its file call the file by
    // its kind ("Level envs\01_FAR.vela could not be loaded: ..."). The name
    // is kept, not copied.
    class NamedAs
    {
    public:
        NamedAs(const char* pszFile, const char* pszKind);
        ~NamedAs();
        NamedAs(const NamedAs&) = delete;
        NamedAs& operator=(const NamedAs&) = delete;

    private:
        const char* m_pszFile;
        const char* m_pszKind;
    };
};
