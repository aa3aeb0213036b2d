// The one- and two-number effect dialogs (parameter_dialogs.h) and their
// rows.
#include "app/effect_dialogs/parameter_dialogs.h"

#include "app/docview/docview_host.h"
#include "effects/add_noise_effect.h"
#include "effects/average.h"
#include "effects/brighten_op.h"
#include "effects/contrast_effect.h"
#include "effects/rank_effects.h"
#include "effects/reduce_effect.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/trace_contours.h"
#include "foundation/error_slots.h"

#include <cmath>
#include <cstdlib>

// Drives a family of number dialogs from table rows instead of separate code. A row names the
// template and gives one or two parameters, each with its limits, its choice of slider or spin
// button, and a pair of functions that read and write the operation. The shared dialog class reads
// the values when constructed, shows them, and on an edit writes back just the parameter that
// changed. The small classes at the end only join an operation type to its row, and that pairing
// is what makes the downcasts in the read and write functions valid.
IMPLEMENT_DYNAMIC(CIntParameterDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CIntParameterDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_EFFECT_PARAMETER, OnChangeFirst)
    ON_EN_CHANGE(IDC_EFFECT_PARAMETER2, OnChangeSecond)
END_MESSAGE_MAP()

namespace {

// Indexed by the parameter's position in its row, as are m_edit, m_spin and m_value.
const UINT editIds[2] = {IDC_EFFECT_PARAMETER, IDC_EFFECT_PARAMETER2};
const UINT spinIds[2] = {IDC_EFFECT_SPIN, IDC_EFFECT_SPIN2};

// The cast is unchecked. It holds because the dialog that uses this row accepts only an
// ADD_NOISE_OP; the other accessors depend on their dialogs in the same way.
int readNoise(BRED_OP *op) { return static_cast<ADD_NOISE_OP *>(op)->viewAmount(); }
void writeNoise(BRED_OP *op, int value) { static_cast<ADD_NOISE_OP *>(op)->setAmount(value); }

// Average, Maximum, Median and Minimum show their window's side as the
// radius, in whole pixels of the picture.
template <class OP>
int readWindow(BRED_OP *op)
{
    // The call demands a place for the interpolation pointer; the dialog has no use for it. The
    // size starts at 0 so that it is defined even if the call fills nothing.
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0;
    static_cast<OP *>(op)->viewAttributes(&interp, &size);
    return size;
}
template <class OP>
void writeWindow(BRED_OP *op, int value)
{
    static_cast<OP *>(op)->setWindowSize(value);
}

int readReduction(BRED_OP *op)
{
    int32_t factor = 0;
    static_cast<REDUCE_OP *>(op)->viewFactor(&factor);
    return factor;
}
void writeReduction(BRED_OP *op, int value) { static_cast<REDUCE_OP *>(op)->setFactor(value); }

// The operation reports both numbers at once; this accessor and readRandomness each keep one of
// them, so that each can stand as a separate parameter.
int readCrystalSize(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, randomness = 0;
    static_cast<CRYSTALIZE_OP *>(op)->viewAttributes(&interp, &size, &randomness);
    return size;
}
void writeCrystalSize(BRED_OP *op, int value) { static_cast<CRYSTALIZE_OP *>(op)->setCrystalSize(value); }
int readRandomness(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, randomness = 0;
    static_cast<CRYSTALIZE_OP *>(op)->viewAttributes(&interp, &size, &randomness);
    return randomness;
}
void writeRandomness(BRED_OP *op, int value) { static_cast<CRYSTALIZE_OP *>(op)->setRandomness(value); }

int readColorLevels(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, levels = 0;
    // The size comes before the levels in this call, while the dialog row lists the levels first.
    static_cast<PHOTOGRAIN_OP *>(op)->viewAttributes(&interp, &size, &levels);
    return levels;
}
void writeColorLevels(BRED_OP *op, int value) { static_cast<PHOTOGRAIN_OP *>(op)->setColorLevels(value); }
int readGrainSize(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, levels = 0;
    static_cast<PHOTOGRAIN_OP *>(op)->viewAttributes(&interp, &size, &levels);
    return size;
}
void writeGrainSize(BRED_OP *op, int value) { static_cast<PHOTOGRAIN_OP *>(op)->setGrainSize(value); }

// Brighten shows the level above 100; Darken the distance below it, as a
// positive number also for a level above 100.
template <class OP>
int readBrightness(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t amount = 0;
    static_cast<OP *>(op)->viewAttributes(&interp, &amount);
    return amount;
}
// Drops the sign, so amounts of -30 and 30 both show as 30, which suits the row's range of 1 to
// 100.
int readDarkness(BRED_OP *op) { return std::abs(readBrightness<DARKEN_OP>(op)); }
template <class OP>
void writeBrightness(BRED_OP *op, int value)
{
    static_cast<OP *>(op)->setAmount(value);
}

// The contrast is a real number from -1 to 1, shown in hundredths.
int readContrast(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    float amount = 0.0f;
    static_cast<CONTRAST_OP *>(op)->viewAttributes(&interp, &amount);
    const float shown = amount * 100.0f;
    // Bounded before the conversion, since turning a float outside int's range into an int is
    // undefined. Written as a negated comparison, the first test also catches NaN, which gives
    // -100. Fractions are cut towards zero: 0.255 shows as 25 and -0.255 as -25.
    return !(shown >= -100.0f) ? -100 : shown > 100.0f ? 100 : int(std::trunc(shown));
}
// The reverse scaling: 25 is stored as about 0.25.
void writeContrast(BRED_OP *op, int value) { static_cast<CONTRAST_OP *>(op)->setAmount(float(value) * 0.01f); }

int readSmoothness(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t threshold = 0;
    static_cast<DESPECKLE_OP *>(op)->viewAttributes(&interp, &threshold);
    return threshold;
}
void writeSmoothness(BRED_OP *op, int value) { static_cast<DESPECKLE_OP *>(op)->setThreshold(value); }

int readThreshold(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    uint8_t mode = 0;
    static_cast<TRACE_CONTOURS_OP *>(op)->viewAttributes(&interp, &level, &mode);
    return level;
}
// The second argument is fixed at 1, so an edit here sets it to 1 whatever mode readThreshold was
// given.
void writeThreshold(BRED_OP *op, int value) { static_cast<TRACE_CONTOURS_OP *>(op)->setParams(value, 1); }

int readTileSize(BRED_OP *op)
{
    // The operation reports a 16-bit size, which widens to int on return.
    int16_t size = 0;
    static_cast<MOSAIC_OP *>(op)->viewAttributes(&size);
    return size;
}
void writeTileSize(BRED_OP *op, int value) { static_cast<MOSAIC_OP *>(op)->setTileSize(value); }

// Fills the second place of a row with one parameter. Its null functions are never called, because
// the dialog's loops stop at the row's count and OnChangeParameter tests the index against it.
constexpr INT_PARAMETER none = {0, 0, FALSE, FALSE, nullptr, nullptr};

// The four window effects differ only in operation type and template, so one row is stamped out
// for each, with a side from 2 to 31.
template <class OP>
constexpr INT_PARAMETER_DIALOG windowRow(UINT templateId)
{
    return {templateId, 1, {{2, 31, FALSE, FALSE, readWindow<OP>, writeWindow<OP>}, none}};
}

// After the template id and the count, a parameter gives minimum, maximum, whether it is signed,
// whether it has a slider, and its read and write functions.
const INT_PARAMETER_DIALOG addNoiseRow = {IDD_ADD_NOISE, 1, {{2, 255, FALSE, FALSE, readNoise, writeNoise}, none}};
const INT_PARAMETER_DIALOG averageRow = windowRow<AVERAGE_OP>(IDD_AVERAGE);
const INT_PARAMETER_DIALOG maximumRow = windowRow<MAXIMUM_OP>(IDD_MAXIMUM);
const INT_PARAMETER_DIALOG medianRow = windowRow<MEDIAN_OP>(IDD_MEDIAN);
const INT_PARAMETER_DIALOG minimumRow = windowRow<MINIMUM_OP>(IDD_MINIMUM);
const INT_PARAMETER_DIALOG mosaicRow = {IDD_MOSAIC, 1, {{2, 31, FALSE, FALSE, readTileSize, writeTileSize}, none}};
const INT_PARAMETER_DIALOG reduceRow = {IDD_REDUCE, 1, {{2, 16, FALSE, FALSE, readReduction, writeReduction}, none}};
// Two parameters, both with spin buttons. The dialog has a single slider, so at most one parameter
// of a row may ask for it.
const INT_PARAMETER_DIALOG crystallizeRow = {IDD_CRYSTALLIZE,
                                             2,
                                             {{3, 64, FALSE, FALSE, readCrystalSize, writeCrystalSize},
                                              {0, 100, FALSE, FALSE, readRandomness, writeRandomness}}};
const INT_PARAMETER_DIALOG photoGrainRow = {IDD_PHOTO_GRAIN,
                                            2,
                                            {{1, 255, FALSE, FALSE, readColorLevels, writeColorLevels},
                                             {1, 32, FALSE, FALSE, readGrainSize, writeGrainSize}}};
// The range starts at 1, so an amount of 0, no change at all, cannot be entered.
const INT_PARAMETER_DIALOG brightenRow = {
    IDD_BRIGHTEN, 1, {{1, 100, FALSE, TRUE, readBrightness<BRIGHTEN_OP>, writeBrightness<BRIGHTEN_OP>}, none}};
const INT_PARAMETER_DIALOG darkenRow = {IDD_DARKEN, 1,
                                        {{1, 100, FALSE, TRUE, readDarkness, writeBrightness<DARKEN_OP>}, none}};
// The only signed row: its field has to accept a minus sign.
const INT_PARAMETER_DIALOG contrastRow = {IDD_CONTRAST, 1,
                                          {{-100, 100, TRUE, TRUE, readContrast, writeContrast}, none}};
const INT_PARAMETER_DIALOG despeckleRow = {IDD_DESPECKLE, 1,
                                           {{0, 100, FALSE, TRUE, readSmoothness, writeSmoothness}, none}};
const INT_PARAMETER_DIALOG traceContoursRow = {IDD_TRACE_CONTOURS, 1,
                                               {{1, 255, FALSE, TRUE, readThreshold, writeThreshold}, none}};

} // namespace

CIntParameterDialog::CIntParameterDialog(const INT_PARAMETER_DIALOG &rows, BRED_OP *op, CWnd *pParent,
                                         BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, rows.templateId, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_rows(rows), m_paramOp(op)
{
    // The values are read before the window exists, because DoDataExchange copies them into the
    // fields later.
    for (int i = 0; i < m_rows.count; ++i)
        m_value[i] = m_rows.parameters[i].read(op);
}

// Covers only the fields the row has, since a template with one parameter need not contain the
// second edit. Text set here raises EN_CHANGE, which OnChangeParameter ignores until m_ready is
// set.
void CIntParameterDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    for (int i = 0; i < m_rows.count; ++i)
        DDX_Text(pDX, int(editIds[i]), m_value[i]);
}

BOOL CIntParameterDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    for (int i = 0; i < m_rows.count; ++i) {
        const INT_PARAMETER &parameter = m_rows.parameters[i];
        // An edit that cannot be attached ends the start-up with m_ready still FALSE.
        if (!m_edit[i].SubclassItem(editIds[i], this, parameter.minimum, parameter.maximum, parameter.isSigned,
                                    FALSE))
            return FALSE;
        // A parameter gets a slider or a spin button, never both; the same flag later decides
        // whether the slider is passed to the edit checks.
        if (parameter.slider) {
            m_slider.CreateFromItem(IDC_EFFECT_PARAMETER_SLIDER, this, parameter.maximum, parameter.minimum,
                                    m_value[i]);
            m_slider.SetBuddyEdit(int(editIds[i]), m_value[i]);
        } else {
            TieSpin(m_spin[i], spinIds[i], m_edit[i], parameter.minimum, parameter.maximum, m_value[i]);
        }
    }
    // From here on an edit change is the user's.
    m_ready = TRUE;
    return TRUE;
}

void CIntParameterDialog::OnChangeParameter(int index)
{
    // The message map covers both edits for each dialog of the family, so an index beyond the
    // row's count has to be turned away here.
    if (!m_ready || index >= m_rows.count)
        return;
    const INT_PARAMETER &parameter = m_rows.parameters[index];
    ReadIntEdit(m_edit[index], parameter.minimum, parameter.maximum, m_value[index],
                parameter.slider ? &m_slider : nullptr);
    // Only the edited parameter is written; the other one keeps what the operation already holds.
    parameter.write(m_paramOp, m_value[index]);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// Checks the fields in order, and the first one refused returns before the base class can carry
// out OK.
void CIntParameterDialog::OnOK()
{
    for (int i = 0; i < m_rows.count; ++i) {
        const INT_PARAMETER &parameter = m_rows.parameters[i];
        if (m_edit[i].IsWindow() && m_edit[i].CheckValue(parameter.minimum, parameter.maximum, m_value[i], TRUE,
                                                         parameter.slider ? &m_slider : nullptr))
            return;
    }
    CEffectDialogBase::OnOK();
}

// The constructor takes the concrete operation type although the base class wants only a BRED_OP,
// so the compiler stops a caller from passing an operation the row's functions cannot cast.
#define DEFINE_INT_PARAMETER_DIALOG(name, OP, row)                                                           \
    name::name(OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)                                    \
        : CIntParameterDialog(row, op, pParent, bApplyAllowed, host)                                        \
    {                                                                                                        \
    }

// Operation and row must match within a line. The compiler does not check this: averageRow given
// to CMedianDialog would build, and its functions would then cast a MEDIAN_OP to the wrong type.
DEFINE_INT_PARAMETER_DIALOG(CAddNoiseDialog, ADD_NOISE_OP, addNoiseRow)
DEFINE_INT_PARAMETER_DIALOG(CAverageDialog, AVERAGE_OP, averageRow)
DEFINE_INT_PARAMETER_DIALOG(CMaximumDialog, MAXIMUM_OP, maximumRow)
DEFINE_INT_PARAMETER_DIALOG(CMedianDialog, MEDIAN_OP, medianRow)
DEFINE_INT_PARAMETER_DIALOG(CMinimumDialog, MINIMUM_OP, minimumRow)
DEFINE_INT_PARAMETER_DIALOG(CMosaicDialog, MOSAIC_OP, mosaicRow)
DEFINE_INT_PARAMETER_DIALOG(CReduceDialog, REDUCE_OP, reduceRow)
DEFINE_INT_PARAMETER_DIALOG(CCrystallizeDialog, CRYSTALIZE_OP, crystallizeRow)
DEFINE_INT_PARAMETER_DIALOG(CPhotoGrainDialog, PHOTOGRAIN_OP, photoGrainRow)
DEFINE_INT_PARAMETER_DIALOG(CBrightenDialog, BRIGHTEN_OP, brightenRow)
DEFINE_INT_PARAMETER_DIALOG(CDarkenDialog, DARKEN_OP, darkenRow)
DEFINE_INT_PARAMETER_DIALOG(CContrastDialog, CONTRAST_OP, contrastRow)
DEFINE_INT_PARAMETER_DIALOG(CDespeckleDialog, DESPECKLE_OP, despeckleRow)
DEFINE_INT_PARAMETER_DIALOG(CTraceContoursDialog, TRACE_CONTOURS_OP, traceContoursRow)
