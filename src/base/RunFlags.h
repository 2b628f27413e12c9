#pragma once

// The start-up flags of the command line, fixed for the whole run.
struct RunFlags
{
    bool quietMode = false;  // no progress window, fewer warnings
    bool commitMode = false; // the curation commands of the collection database
    bool autoAdd = false;
};
