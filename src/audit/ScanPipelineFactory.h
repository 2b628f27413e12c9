#pragma once

#include "audit/ScanPipeline.h"

// The threaded form (DirectoryPrefetch with its default workers and a
// lookahead of 256) or the sequential one, over paths relative to folder.
std::unique_ptr<ScanPipeline> makeScanPipeline(ScanPipeline::Kind kind, const QString &folder,
                                               std::vector<QString> paths, qsizetype startLookahead,
                                               std::optional<ScanPipeline::Listing> listing);
