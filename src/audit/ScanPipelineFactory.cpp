/*
 * Picks the scan pipeline for a run: sequential in the caller's thread, otherwise a prefetching
 * one reading ahead on worker threads.
 */
#include "audit/ScanPipelineFactory.h"

#include "audit/DirectoryPrefetch.h"

std::unique_ptr<ScanPipeline> makeScanPipeline(ScanPipeline::Kind kind, const QString &folder,
                                               std::vector<QString> paths, qsizetype startLookahead,
                                               std::optional<ScanPipeline::Listing> listing)
{
    if (kind == ScanPipeline::Kind::Sequential)
        return std::make_unique<SequentialPipeline>(folder, std::move(paths), std::move(listing));
    // Any kind other than Sequential builds the prefetching form with the default worker count.
    return std::make_unique<DirectoryPrefetch>(folder, std::move(paths), DirectoryPrefetch::defaultWorkers(), 256,
                                               startLookahead, std::move(listing));
}
