// The keyframe requests of the Keyframes window and the animation export.
#include "app/shell/shell_keyframes.h"

#include "app/animation/anim_file_dialog.h"

void CShellKeyframes::OnExport(CSize *size) { (void)size; }
void CShellKeyframes::ExportSingleFile(ANIM_EXPORT_PARAMS *params) { (void)params; }
void CShellKeyframes::ExportSequenceOnTheFly(ANIM_EXPORT_PARAMS *params) { (void)params; }
void CShellKeyframes::ExportSequence(ANIM_EXPORT_PARAMS *params) { (void)params; }
void CShellKeyframes::ExportKeyframes(ANIM_EXPORT_PARAMS *params) { (void)params; }
std::string CShellKeyframes::SequenceFrameName(const std::string &base, int32_t number, const std::string &extension)
{
    return base + std::to_string(number) + extension;
}
void CShellKeyframes::WriteWebPage(const ANIM_EXPORT_PARAMS *params, const std::string &base,
                                   const std::string &extension, int32_t count)
{
    (void)params;
    (void)base;
    (void)extension;
    (void)count;
}
BOOL CShellKeyframes::WriteSequenceFrame(ANIM_EXPORT_PARAMS *params, PIX_STORE *frame, const std::string &path)
{
    (void)params;
    (void)frame;
    (void)path;
    return FALSE;
}
