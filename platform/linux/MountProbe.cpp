/*
 * Fallback for a batch of labels: volumeLabel is asked for one volume after another, so their
 * delays add up.
 */
#include "platform/linux/MountProbe.h"

namespace platform {

std::vector<std::string> MountProbe::volumeLabels(const std::vector<MountedVolume>& volumes) const
{
    std::vector<std::string> labels;
    labels.reserve(volumes.size());
    for (const MountedVolume& volume : volumes)
        labels.push_back(volumeLabel(volume));
    return labels;
}

} // namespace platform
