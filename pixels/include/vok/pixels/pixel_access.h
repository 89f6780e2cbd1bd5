// Set-up of the pixel layer at registration, and the two ways a result
// picture is finished, chosen once by the host version.
#pragma once

namespace vok::pixels {

// Building: the result is rebuilt from its locked bitmap with
// REALBuildPictureFromDIB and the working picture released (hosts before 5.0).
// Returning: the working picture itself is the result (5.0 on).
enum class ResultVariant { Building, Returning };

// Building below 5.0, Returning from 5.0 on (plain double comparison).
ResultVariant ResultVariantFor(double hostVersion);

// Called from RegisterPluginContent before any method can run: fills the eager
// slots and chooses the variant of FinishLockedResult for `hostVersion`.
void PreparePixelAccess(double hostVersion);

}  // namespace vok::pixels
