// The regularly sampled spectrum table, the shared built-in tables and their lifetime counter.
#include "core/framework/wavelength_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/framework/allocation.h"
#include "core/framework/cie1931_table.h"

namespace quorvel {

// Turns sampled spectra into tables that can be read at a fractional wavelength, and builds one
// global set of them with a second copy laid out for reading many rows at once. Both assign and
// allocate prepare a fresh block and hand it to adopt, which frees the old one and derives the
// grid steps that locate later uses. The first static user triggers the build: the basis and CIE
// rows become tables, then interleave copies them cell by cell. Lookups through the shared
// accessors are valid between that build and the release by the last user.
regular_spectrum_table_t::regular_spectrum_table_t(std::int32_t count, float lambda_min, float lambda_max,
                                                   const float* data, float scale)
{
    assign(count, lambda_min, lambda_max, data, scale);
}

regular_spectrum_table_t::~regular_spectrum_table_t() { clear(); }

// The default member initialisers run before the body, so the assignment starts from an empty
// table and not from an indeterminate pointer that clear would try to free.
regular_spectrum_table_t::regular_spectrum_table_t(regular_spectrum_table_t&& other) noexcept
{
    *this = std::move(other);
}

// The target frees its own block first and then swaps with the source, which therefore ends up
// empty and can be destroyed or assigned again.
regular_spectrum_table_t& regular_spectrum_table_t::operator=(regular_spectrum_table_t&& other) noexcept
{
    // Without this test a self-move would clear the table and lose its values.
    if (this != &other) {
        clear();
        std::swap(values_, other.values_);
        std::swap(count_, other.count_);
        std::swap(lambda_min_, other.lambda_min_);
        std::swap(lambda_max_, other.lambda_max_);
        std::swap(step_, other.step_);
        std::swap(inv_step_, other.inv_step_);
    }
    return *this;
}

// The new block is filled completely before adopt frees the old one, so data may even point into
// this table's current values.
void regular_spectrum_table_t::assign(std::int32_t count, float lambda_min, float lambda_max, const float* data,
                                      float scale)
{
    // Interpolation needs a pair of neighbouring samples, so a single sample is dropped here,
    // whereas allocate keeps it.
    if (count < 2 || !data) {
        clear();
        return;
    }
    float* values = static_cast<float*>(aligned_allocate(sizeof(float) * static_cast<std::size_t>(count)));
    if (scale == 1.0f) {
        std::memcpy(values, data, sizeof(float) * static_cast<std::size_t>(count));
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            values[i] = data[i] * scale;
    }
    adopt(values, count, lambda_min, lambda_max);
}

// The returned pointer stays owned by the table: the caller writes through it but must not free
// it, and it dangles after the next assign, allocate or clear.
float* regular_spectrum_table_t::allocate(std::int32_t count, float lambda_min, float lambda_max)
{
    if (count < 1) {
        clear();
        return nullptr;
    }
    float* values = static_cast<float*>(aligned_allocate(sizeof(float) * static_cast<std::size_t>(count)));
    std::memset(values, 0, sizeof(float) * static_cast<std::size_t>(count));
    adopt(values, count, lambda_min, lambda_max);
    return values;
}

// Takes ownership of values, which must not be the block the table already holds, because clear
// frees that one first.
void regular_spectrum_table_t::adopt(float* values, std::int32_t count, float lambda_min, float lambda_max) noexcept
{
    // Besides freeing the old block this zeroes both steps, which is what leaves them at 0 when
    // count is 1.
    clear();
    values_ = values;
    count_ = count;
    lambda_min_ = lambda_min;
    lambda_max_ = lambda_max;
    // There is one interval fewer than samples: 32 samples over 380 to 720 nm give a step of 340 /
    // 31, about 10.97 nm. Equal limits give a step of 0 and an infinite inverse, a case that
    // locate handles.
    if (count >= 2) {
        step_ = (lambda_max - lambda_min) / static_cast<float>(count - 1);
        inv_step_ = 1.0f / step_;
    }
}

// Resetting the pointer along with the grid keeps a second clear, or the destructor after a clear,
// from freeing the same block twice.
void regular_spectrum_table_t::clear() noexcept
{
    aligned_free(values_);
    values_ = nullptr;
    count_ = 0;
    lambda_min_ = lambda_max_ = step_ = inv_step_ = 0.0f;
}

// Maps a wavelength to a left sample and a fraction towards the next one. On false, cell and
// offset are left unwritten, so a caller must test the result before using them. With 32 samples
// over 380 to 720 nm, 550 nm gives t = 170 x 31 / 340 = 15.5, hence cell 15 and offset 0.5.
bool regular_spectrum_table_t::locate(float lambda, std::int32_t& cell, float& offset) const
{
    // written so that NaN fails every comparison and lands outside
    if (count_ < 2 || !(lambda >= lambda_min_ && lambda <= lambda_max_))
        return false;
    float t = (lambda - lambda_min_) * inv_step_;
    // a zero-width range gives 0 x infinity
    if (!(t >= 0.0f))
        t = 0.0f;
    // The last valid cell starts at sample count - 2, because interpolate also reads cell + 1. At
    // lambda_max in a 32-sample table t is about 31; the limit of 30 turns that into cell 30 with
    // offset 1, which yields the last sample without reading past the block.
    const float last = static_cast<float>(count_ - 2);
    const float floor_t = std::floor(t);
    const float cell_start = floor_t < last ? floor_t : last;
    cell = static_cast<std::int32_t>(cell_start);
    offset = t - cell_start;
    return true;
}

// Reads the shared CIE y table, so the shared tables must already be built. The n points include
// both 360 and 830 nm, so n = 471 gives a step of 1 nm.
float regular_spd_luminance(const regular_spectrum_table_t& table, std::int32_t n)
{
    // n = 1 would make the step 470 / 0
    if (n < 2)
        return 0.0f;
    const regular_spectrum_table_t& y = cie_y();
    const float h = 470.0f / static_cast<float>(n - 1);
    float lambda = 360.0f;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        // Either factor is 0 outside its own range, so a wavelength adds to the sum only where the
        // two tables overlap.
        sum += h * table.value_at(lambda) * y.value_at(lambda);
        lambda += h;
    }
    return 683.0f * sum;
}

namespace detail {
// These globals start as null pointers and zeroed structs through constant initialisation. No
// initialiser of this unit can therefore run late and wipe tables that another unit's user has
// already built.
regular_spectrum_table_t* shared_spectral_tables[shared_spectral_table_count];
interleaved_tables_t interleaved_basis_tables;
interleaved_tables_t interleaved_cie_tables;
} // namespace detail

namespace {

// One grid serves all fourteen basis rows. That is what allows interleave to take its limits and
// step from the first row alone.
constexpr int basis_samples = 32;
constexpr float basis_lambda_min = 380.0f;
constexpr float basis_lambda_max = 720.0f;

// The basis spectra of the RGB-to-spectrum conversion as stored, before scaling: reflectance red, green,
// blue, white, cyan, magenta, yellow, then the illuminant rows in the same order; sample k lies at
// 380 + k x 340/31 nm.
const float basis_data[2 * basis_color_count][basis_samples] = {
    // reflectance red
    {
        0.16575605f, 0.118464425f, 0.12408293f, 0.11371272f, 0.078992434f, 0.032205604f, -0.010798366f,
        0.018051976f, 0.0053407196f, 0.013654918f, -0.005956421f, -0.0018444365f, -0.010571884f, -0.002937552f,
        -0.010790477f, -0.00802243f, -0.0022669167f, 0.007020024f, -0.008152847f, 0.60772866f, 0.9883156f,
        0.9939169f, 1.0039339f, 0.992345f, 0.9992653f, 1.0084622f, 0.983583f, 1.0085024f, 0.9745114f, 0.9854327f,
        0.9349576f, 0.9871391f,
    },
    // reflectance green
    {
        0.0026494153f, -0.0050175013f, -0.012547236f, -0.009455496f, -0.0125260865f, -0.00791707f, -0.007995574f,
        -0.009355944f, 0.06546861f, 0.39572877f, 0.7524402f, 0.9637648f, 0.99854434f, 0.9999298f, 0.99939084f,
        0.99994373f, 0.9993912f, 0.99911237f, 0.96019584f, 0.6318628f, 0.257974f, 0.009401489f, -0.0030798346f,
        -0.0045230365f, -0.006893341f, -0.009035219f, -0.008591367f, -0.008369087f, -0.007868583f, -8.365758e-6f,
        0.0054301224f, -0.002774559f,
    },
    // reflectance blue
    {
        0.99209774f, 0.9887643f, 0.9953904f, 0.9952932f, 0.9918145f, 1.0002584f, 0.9996848f, 0.9998812f, 0.9850401f,
        0.79029846f, 0.560822f, 0.3313346f, 0.1369241f, 0.018914906f, -5.1129773e-6f, -0.00042395495f,
        -0.00041934592f, 0.0017473028f, 0.003799916f, -0.00055101473f, -4.3716664e-5f, 0.00758745f, 0.025795652f,
        0.03816838f, 0.049489588f, 0.049595993f, 0.04981482f, 0.03984091f, 0.030501025f, 0.021243054f, 0.006959653f,
        0.004173365f,
    },
    // reflectance white
    {
        1.0618958f, 1.061502f, 1.0614336f, 1.0622711f, 1.0622036f, 1.062506f, 1.0623939f, 1.0624707f, 1.0625048f,
        1.0624366f, 1.0620694f, 1.0613167f, 1.0610334f, 1.0613868f, 1.0614215f, 1.0620337f, 1.0625497f, 1.0624317f,
        1.0625249f, 1.0624278f, 1.062475f, 1.0625539f, 1.0625327f, 1.0623922f, 1.062365f, 1.0625256f, 1.0612278f,
        1.0594263f, 1.0599811f, 1.0602547f, 1.0601263f, 1.0606565f,
    },
    // reflectance cyan
    {
        1.0414628f, 1.0328661f, 1.0126146f, 1.0350461f, 1.0078661f, 1.042228f, 1.0442597f, 1.0535238f, 1.0180776f,
        1.044273f, 1.0529362f, 1.0537034f, 1.0533901f, 1.0537783f, 1.0527093f, 1.0530449f, 1.0550555f, 1.0553674f,
        1.0454307f, 0.6234895f, 0.18038072f, -0.007630376f, -0.00015217847f, -0.0075102258f, -0.002170864f,
        0.00065919466f, 0.012278816f, -0.0044669774f, 0.017119799f, 0.004921109f, 0.0058762925f, 0.0252594f,
    },
    // reflectance magenta
    {
        0.9942214f, 0.98986936f, 0.98293656f, 0.9962787f, 1.0198956f, 1.0166396f, 1.0220913f, 0.99651664f,
        1.0097766f, 1.0215422f, 0.6403195f, 0.002501238f, 0.006533994f, 0.002833408f, -5.1209675e-11f,
        -0.009059229f, 0.003393672f, -0.003063874f, 0.22203936f, 0.6314114f, 0.9748099f, 0.9720956f, 1.017377f,
        0.99875194f, 0.94701725f, 0.8525862f, 0.948978f, 0.94751877f, 0.99598944f, 0.8630135f, 0.8915099f,
        0.84866494f,
    },
    // reflectance yellow
    {
        0.0055740625f, -0.0047982833f, -0.0052536563f, -0.006457148f, -0.0059693516f, -0.0021836716f, 0.016781121f,
        0.09609635f, 0.21217357f, 0.36169133f, 0.5396101f, 0.7440881f, 0.9220957f, 1.0460304f, 1.0513825f,
        1.0511992f, 1.051053f, 1.0517397f, 1.0516043f, 1.0511944f, 1.051159f, 1.0516613f, 1.0514039f, 1.0515941f,
        1.051146f, 1.0515124f, 1.0508871f, 1.0508924f, 1.0477493f, 1.0493273f, 1.0435964f, 1.0392281f,
    },
    // illuminant red
    {
        0.054711185f, 0.055609066f, 0.060755875f, 0.056232948f, 0.04616994f, 0.038012806f, 0.024424225f,
        0.003898358f, -0.00056082255f, 0.0009649387f, 0.00037341198f, -0.00043367388f, -9.353396e-5f,
        -0.00012354967f, -0.00014524547f, -0.00020047692f, -0.0004993859f, 0.027255084f, 0.16067407f, 0.35069788f,
        0.57357466f, 0.7639209f, 0.8914447f, 0.9639461f, 0.9887946f, 0.9989745f, 0.9860514f, 0.995325f, 0.9743348f,
        0.9913436f, 0.9886629f, 0.99713856f,
    },
    // illuminant green
    {
        0.02516839f, 0.039427437f, 0.0062059574f, 0.007112086f, 0.00021760045f, 7.327184e-12f, -0.021623066f,
        0.01567021f, 0.0028019603f, 0.32494774f, 1.0164918f, 1.0329477f, 1.0321587f, 1.0358667f, 1.0151236f,
        1.0338076f, 1.0371373f, 1.0361377f, 1.0229822f, 0.9691033f, -0.005178592f, 0.0011131262f, 0.00666755f,
        0.0007402432f, 0.021591568f, 0.005148162f, 0.0014561928f, 0.00016414511f, -0.0064630765f, 0.010250854f,
        0.042387396f, 0.021252718f,
    },
    // illuminant blue
    {
        1.057049f, 1.0538467f, 1.0550494f, 1.0530407f, 1.057993f, 1.0578439f, 1.0583133f, 1.0579712f, 1.0561885f,
        1.0571399f, 1.0425795f, 0.32603085f, -0.0019255629f, -0.0012959221f, -0.0014357356f, -0.0012963697f,
        -0.0019227081f, 0.0012621152f, -0.001609525f, -0.0013029984f, -0.0017666601f, -0.0012325281f, 0.01031681f,
        0.03128451f, 0.08877388f, 0.13873622f, 0.15535067f, 0.14878477f, 0.16624255f, 0.16997615f, 0.15769744f,
        0.1906909f,
    },
    // illuminant white
    {
        1.1565232f, 1.1567225f, 1.1566203f, 1.1555783f, 1.1562176f, 1.1567674f, 1.1568023f, 1.1567677f, 1.1563563f,
        1.1567055f, 1.1565135f, 1.1564336f, 1.1568023f, 1.1473148f, 1.1339318f, 1.1293876f, 1.1290516f, 1.0504864f,
        1.0459696f, 0.9936669f, 0.9560167f, 0.9246748f, 0.9149994f, 0.8993947f, 0.8954252f, 0.8887057f, 0.88222843f,
        0.8799831f, 0.8763524f, 0.8800037f, 0.88065666f, 0.88304704f,
    },
    // illuminant cyan
    {
        1.133448f, 1.1266762f, 1.1346828f, 1.1357396f, 1.1356372f, 1.1361153f, 1.136218f, 1.136482f, 1.1355107f,
        1.1364061f, 1.1360364f, 1.1360123f, 1.1354266f, 1.13631f, 1.135545f, 1.1353732f, 1.1349497f, 1.1111114f,
        0.9059874f, 0.6116078f, 0.29539752f, 0.0959542f, -0.011650792f, -0.012144633f, -0.011148168f, -0.011997607f,
        -0.0050506857f, -0.007998275f, -0.009472282f, -0.005532954f, -0.0045428914f, -0.012541016f,
    },
    // illuminant magenta
    {
        1.0371892f, 1.0587543f, 1.0767272f, 1.0762707f, 1.0795289f, 1.0743644f, 1.0727029f, 1.0732447f, 1.0823761f,
        1.0840546f, 0.95607567f, 0.55197895f, 0.08419109f, 8.794007e-5f, -0.0023086409f, -0.0011248137f,
        -7.729761e-11f, -0.0002727077f, 0.014466473f, 0.25883117f, 0.52908f, 0.90966624f, 1.0690571f, 1.0887326f,
        1.0637622f, 1.0201813f, 1.0262197f, 1.0783086f, 0.9833385f, 1.0707246f, 1.0634248f, 1.0150876f,
    },
    // illuminant yellow
    {
        0.0027756959f, 0.003967382f, -0.00014606937f, 0.00036198396f, -0.0002581926f, -5.0133192e-5f,
        -0.00024437244f, -7.806142e-5f, 0.049690302f, 0.48515972f, 1.0295726f, 1.0333211f, 1.0368103f, 1.0364884f,
        1.0365428f, 1.0368595f, 1.0365646f, 1.0363939f, 1.0367205f, 1.0365239f, 1.0361531f, 1.0348785f, 1.0042729f,
        0.84218484f, 0.73759395f, 0.65853155f, 0.6053168f, 0.59549797f, 0.5941926f, 0.56517684f, 0.56061184f,
        0.5822861f,
    },
};

// Counted by every user's static initialisation; zero before any dynamic initialisation runs.
int spectral_tables_users = 0;

// The shared tables first..first + rows - 1, which share the first one's grid, interleaved by cell.
interleaved_tables_t interleave(int first, int rows)
{
    // The other rows must have the same sample count as this one, since the loop below indexes
    // them by this grid without checking.
    const regular_spectrum_table_t& grid = shared_spectral_table(first);
    interleaved_tables_t tables;
    tables.count = grid.count();
    tables.rows = rows;
    // Rounds up to a multiple of four: the 14 basis rows become 16 and the 3 CIE rows become 4.
    tables.padded_rows = (rows + 3) & ~3;
    tables.lambda_min = grid.lambda_min();
    tables.lambda_max = grid.lambda_max();
    tables.inv_step = grid.inv_step();
    // A cell lies between two samples, so 32 samples make 31 cells; fewer than two samples make
    // none, and the size below then still reserves one zeroed cell.
    const std::size_t cells = static_cast<std::size_t>(tables.count > 1 ? tables.count - 1 : 0);
    const std::size_t floats = std::max<std::size_t>(cells, 1) * 2 * static_cast<std::size_t>(tables.padded_rows);
    auto* data = static_cast<float*>(aligned_allocate(floats * sizeof(float)));
    // The padding lanes are never written below, so this is what makes them read as 0 in both the
    // values and the differences.
    std::memset(data, 0, floats * sizeof(float));
    for (std::size_t k = 0; k < cells; ++k) {
        // A cell takes twice padded_rows floats. For the basis set cell 2 starts at float 64 and
        // its differences at float 80, the same position cell_values computes.
        float* values = data + k * 2 * static_cast<std::size_t>(tables.padded_rows);
        float* differences = values + tables.padded_rows;
        for (int row = 0; row < rows; ++row) {
            const float* samples = shared_spectral_table(first + row).values();
            values[row] = samples[k];
            // The same subtraction as in interpolate, done once in advance, so that value plus
            // offset times difference gives an identical result.
            differences[row] = samples[k + 1] - samples[k];
        }
    }
    // The struct holds a plain pointer and has no destructor, so the block lives until release is
    // called; copies of the struct share it.
    tables.cells = data;
    return tables;
}

// The const_cast is valid because the block was allocated as writable floats in interleave.
// Resetting the struct drops the dangling pointer and returns it to its initial state.
void release(interleaved_tables_t& tables)
{
    aligned_free(const_cast<float*>(tables.cells));
    tables = interleaved_tables_t{};
}

} // namespace

// Overwrites the shared pointers without freeing what they held, so a second call needs a release
// in between; the user counter ensures that.
void spectral_tables_init()
{
    regular_spectrum_table_t** tables = detail::shared_spectral_tables;
    // Rows 0 to 6 take the reflectance scale and fill table indices 0 to 6, rows 7 to 13 take the
    // illuminant scale and fill 7 to 13. The row order of basis_data must therefore match
    // basis_color_t.
    for (int row = 0; row < 2 * basis_color_count; ++row)
        tables[reflectance_basis_first + row] =
            new regular_spectrum_table_t(basis_samples, basis_lambda_min, basis_lambda_max, basis_data[row],
                                         row < basis_color_count ? reflectance_basis_scale : illuminant_basis_scale);
    // These land at indices 14 to 16 in the order of cie_row_t. No scale is passed, so the samples
    // are copied bit for bit.
    const float* cie[cie_row_count] = {cie1931::x_bar, cie1931::y_bar, cie1931::z_bar};
    for (int row = 0; row < cie_row_count; ++row)
        tables[cie_first + row] = new regular_spectrum_table_t(cie1931::sample_count, cie1931::lambda_min,
                                                               cie1931::lambda_max, cie[row]);
    // Interleaving comes last because it reads the finished tables through shared_spectral_table.
    // One call covers both basis sets since their indices are adjacent and their grid is common.
    detail::interleaved_basis_tables = interleave(reflectance_basis_first, 2 * basis_color_count);
    detail::interleaved_cie_tables = interleave(cie_first, cie_row_count);
}

// The interleaved blocks hold copies of the samples, so neither half of the cleanup depends on the
// other.
void spectral_tables_release()
{
    release(detail::interleaved_basis_tables);
    release(detail::interleaved_cie_tables);
    // Iterating by reference lets the loop null the array entries themselves, leaving the state a
    // later build expects.
    for (regular_spectrum_table_t*& table : detail::shared_spectral_tables) {
        delete table;
        table = nullptr;
    }
}

// With three users the count goes 1, 2, 3 and only the first step builds. The header defines the
// user object, so in an including unit it is constructed before the statics defined after the
// include.
spectral_tables_user_t::spectral_tables_user_t()
{
    if (++spectral_tables_users == 1)
        spectral_tables_init();
}

// Statics are destroyed in reverse order of construction, so the user that built the tables is
// normally the one that brings the count back to 0.
spectral_tables_user_t::~spectral_tables_user_t()
{
    if (--spectral_tables_users == 0)
        spectral_tables_release();
}

} // namespace quorvel
