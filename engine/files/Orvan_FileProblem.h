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
    // becomes the thread's), each through Report (ReportBad says whether it
    // printed).
    static void ReportUnopened(const char* pszFile, const char* pszProblem);
    static bool ReportBad(const char* pszFile, const char* pszProblem);

    // Why the game cannot read the disc file, for a line naming it: "is not
    // on the disc" when nothing is there, else what is ("could not be
    // loaded: it is a pipe, not a file"); empty when it is a file. Kept
    // until this thread asks again.
    static const char* WhyNotThere(const char* pszFile);

    // While one lives, this thread's reports are of files pszNamer named
    // (a level's textures): once pszNamer itself has been named this run
    // (damaged, it may have lost what it held of them), they show with
    // --verbose alone. The name is kept, not copied.
    class NamedBy
    {
    public:
        explicit NamedBy(const char* pszNamer);
        ~NamedBy();
        NamedBy(const NamedBy&) = delete;
        NamedBy& operator=(const NamedBy&) = delete;

    private:
        const char* m_pszBefore;
    };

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
