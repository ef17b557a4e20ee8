#pragma once
// The texts the program shows its users, written out once for the tests and apart from the
// program's own constants: a test that compared with those would pass whatever they said.
// Each text comes as UTF-8 (kName) and as UTF-16 (kName16), from the one spelling.

#define KES_TESTING_USER_TEXT(name, text) \
    inline constexpr char name[] = text;  \
    inline constexpr char16_t name##16 [] = u"" text;

namespace kes::testing {

// The material editor's refusals of a value.
KES_TESTING_USER_TEXT(kEmptyNameText, "材料名称不能为空！")
KES_TESTING_USER_TEXT(kNotNumericText, "输入值包含非法字符！")
KES_TESTING_USER_TEXT(kOutOfRangeText, "取值范围需大于0.000001！")
KES_TESTING_USER_TEXT(kForbiddenCharsText, "名字不能包含下列任何字符：\n\\/:*?\"<>|")
KES_TESTING_USER_TEXT(kNameExistsText, "材料已经存在")
// The refusal of a character the list above leaves out: this, the character's description
// ("空格", "换行符 U+000A", ...) and "）".
KES_TESTING_USER_TEXT(kInvisibleCharLeadText,
                      "名字不能包含下列任何字符：\n\\/:*?\"<>|\n"
                      "也不能包含空格、控制字符或零宽字符，不能以空白开头或结尾（此处有")
KES_TESTING_USER_TEXT(kForbiddenBlankText,
                      "名字不能包含下列任何字符：\n\\/:*?\"<>|\n"
                      "也不能包含空格、控制字符或零宽字符，不能以空白开头或结尾（此处有空格）")
// A command that only a user material takes, asked of a system material or of none.
KES_TESTING_USER_TEXT(kSelectUserMaterialText, "请选择用户材料")
// The library dialog's save that the store refused.
KES_TESTING_USER_TEXT(kSaveFailedText, "材料保存失败，请检查材料库文件是否可写。")
KES_TESTING_USER_TEXT(kChangedElsewhereText, "材料库已被其他程序修改，本次修改未保存。")
// The same for each other cause the store reports.
KES_TESTING_USER_TEXT(kServerReadOnlyText, "材料库服务器只允许读取，本次修改未保存。")
KES_TESTING_USER_TEXT(kNoRightText,
                      "当前用户无权修改材料库中的这些材料，本次修改未保存。请联系材料库管理员。")
KES_TESTING_USER_TEXT(kUnreachableText,
                      "无法连接材料库服务器，或与服务器的连接已断开（服务器可能已重新启动），"
                      "本次修改未保存。请再按“确定”，将重新连接并保存。")
KES_TESTING_USER_TEXT(
    kConnectionLostText,
    "与材料库服务器的连接已断开，本次修改未保存。请再按“确定”，将重新连接并保存。")
KES_TESTING_USER_TEXT(kServerRestartedText,
                      "材料库服务器已重新启动，本次修改未保存。请再按“确定”，将重新连接并保存。")
KES_TESTING_USER_TEXT(kConnectFailedText,
                      "无法连接材料库服务器，本次修改未保存。请确认服务器已启动、网络已连通，"
                      "再按“确定”，将重新连接并保存。")
KES_TESTING_USER_TEXT(kRemovedText,
                      "材料库文件已被删除，或已被其他不是材料库的文件替换，本次修改未保存。")
KES_TESTING_USER_TEXT(kNoSpaceText, "磁盘空间不足，本次修改未保存。请释放磁盘空间后再按“确定”。")
KES_TESTING_USER_TEXT(kServerNoSpaceText,
                      "材料库服务器的磁盘空间不足，本次修改未保存。请联系材料库管理员。")
KES_TESTING_USER_TEXT(kBusyText, "材料库正被其他程序占用，本次修改未保存。请稍后再按“确定”。")
KES_TESTING_USER_TEXT(kIoErrorText, "读写材料库时出错，本次修改未保存。")
// Its offer, in the dialog, to bring the work over onto the other program's save.
KES_TESTING_USER_TEXT(kMergeOfferText,
                      "材料库已被其他程序修改，本次修改未保存。\n"
                      "是否将本次修改合并到其他程序保存的内容中并保存？"
                      "选择“否”返回材料库，本次修改不会丢失。")

}  // namespace kes::testing

#undef KES_TESTING_USER_TEXT
