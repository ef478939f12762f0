// What a posting is asked to do, and so how the document writers store a
// document: the till's postings and the sales library's are asked in the
// same two modes.
#pragma once

namespace common {

enum class PostingMode {
    save,  // 保存: a draft, with the status the caller gives (the till parks a sale so)
    post,  // 处理 / 确认: posted (the till's pay)
};
inline constexpr PostingMode save_mode = PostingMode::save;
inline constexpr PostingMode post_mode = PostingMode::post;

} // namespace common
