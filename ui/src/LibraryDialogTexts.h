#pragma once
// Messages of the library dialog that more than one of its files shows, and the words for
// a save the store refused, one for each cause the store reports.

#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/KesTypes.h"
#include "kesdpm/StoreLocation.h"

namespace kesmaterial::ui {

// The tree's two roots, the search field's cue, a command that needs a material.
inline constexpr char16_t kSystemRootText[] = u"系统材料";
inline constexpr char16_t kUserRootText[] = u"用户材料";
inline constexpr char16_t kFindCue[] = u"查找名称或缩写";
inline constexpr char16_t kSelectMaterial[] = u"请选择材料";

// The history of a user material: its menu entry, and the refusals of a restore.
inline constexpr char16_t kMenuHistory[] = u"历史…";
inline constexpr char16_t kRestoreDeletedText[] =
    u"这一条记录删除了该材料，无法恢复到删除后的状态。请选择更早的一条记录。";
inline constexpr char16_t kHistoryUnreadableText[] = u"无法读取材料库的历史记录：";

// The toolbar's tooltips, and the page's one category.
inline constexpr char16_t kTipNew[] = u"新建";
inline constexpr char16_t kTipDuplicate[] = u"复制";
inline constexpr char16_t kTipEdit[] = u"编辑";
inline constexpr char16_t kTipDelete[] = u"删除";
inline constexpr char16_t kTipMoveUp[] = u"上移";
inline constexpr char16_t kTipMoveDown[] = u"下移";
inline constexpr char16_t kTipUndo[] = u"撤销";
inline constexpr char16_t kTipRedo[] = u"重做";
inline constexpr char16_t kCategoryCaption[] = u"基本信息";

// OK after another program saved: the merge's questions and lists.
inline constexpr char16_t kMergeQuestion[] =
    u"\n是否将本次修改合并到其他程序保存的内容中并保存？选择“否”返回材料库，本次修改不会丢失。";
inline constexpr char16_t kConflictHead[] = u"以下材料在本次修改期间也被其他程序修改或删除：";
inline constexpr char16_t kConflictQuestion[] =
    u"是：保留本次的修改；否：采用其他程序保存的内容；取消：返回材料库，不保存。";
inline constexpr char16_t kBothEdited[] = u"双方都已修改";
inline constexpr char16_t kTheyDeleted[] = u"其他程序已删除";
inline constexpr char16_t kIDeleted[] = u"本次已删除，其他程序已修改";
inline constexpr char16_t kTheirNameFormat[] = u"，其他程序中名为“%s”";
inline constexpr char16_t kMoreFormat[] = u"……另有 %d 个材料";
inline constexpr char16_t kRenamedHead[] = u"以下材料与其他程序保存的材料重名，已改名：";

// The file cannot be written (and what a save says when the store gives no cause).
inline constexpr char16_t kSaveFailedText[] = u"材料保存失败，请检查材料库文件是否可写。";
inline constexpr char16_t kChangedByOthersText[] = u"材料库已被其他程序修改，本次修改未保存。";
// The title's note once another program's save is in the dialog, or waits for its OK.
inline constexpr char16_t kOthersSavedNote[] = u"其他程序已更新材料库";

inline constexpr char16_t kServerReadOnlyText[] = u"材料库服务器只允许读取，本次修改未保存。";
inline constexpr char16_t kNoRightText[] =
    u"当前用户无权修改材料库中的这些材料，本次修改未保存。请联系材料库管理员。";
inline constexpr char16_t kUnreachableText[] =
    u"无法连接材料库服务器，或与服务器的连接已断开（服务器可能已重新启动），本次修改未保存。"
    u"请再按“确定”，将重新连接并保存。";
// The same, where the store can tell what happened on the server.
inline constexpr char16_t kConnectionLostText[] =
    u"与材料库服务器的连接已断开，本次修改未保存。请再按“确定”，将重新连接并保存。";
inline constexpr char16_t kServerRestartedText[] =
    u"材料库服务器已重新启动，本次修改未保存。请再按“确定”，将重新连接并保存。";
inline constexpr char16_t kConnectFailedText[] =
    u"无法连接材料库服务器，本次修改未保存。请确认服务器已启动、网络已连通，"
    u"再按“确定”，将重新连接并保存。";
inline constexpr char16_t kRemovedText[] =
    u"材料库文件已被删除，或已被其他不是材料库的文件替换，本次修改未保存。";
inline constexpr char16_t kNoSpaceText[] =
    u"磁盘空间不足，本次修改未保存。请释放磁盘空间后再按“确定”。";
inline constexpr char16_t kServerNoSpaceText[] =
    u"材料库服务器的磁盘空间不足，本次修改未保存。请联系材料库管理员。";
inline constexpr char16_t kBusyText[] =
    u"材料库正被其他程序占用，本次修改未保存。请稍后再按“确定”。";
inline constexpr char16_t kIoErrorText[] = u"读写材料库时出错，本次修改未保存。";

// New, duplicate and import when the catalogue cannot make a material.
inline constexpr char16_t kStaleCatalogueText[] =
    u"材料库已被其他程序修改，此操作无法进行。请先按“确定”保存本次修改。";
inline constexpr char16_t kCannotNewText[] = u"无法新建材料。";
inline constexpr char16_t kCannotDuplicateText[] = u"无法复制材料。";

// Why a command could not make a material: the store's last status says.
inline const char16_t* CannotMakeText(const char16_t* strOtherwise) {
    return CKesDPMManager::GetKesDPMManager()->GetLastStatus() == KES::eStale ? kStaleCatalogueText
                                                                              : strOtherwise;
}

// The exchange of user materials: the context menu, the file dialogs, the import's report.
inline constexpr char16_t kMenuExportType[] = u"导出本类型…";
inline constexpr char16_t kMenuExportAll[] = u"导出全部用户材料…";
inline constexpr char16_t kMenuImport[] = u"导入…";
inline constexpr char16_t kMenuImportSkip[] = u"导入（冲突时跳过）…";
inline constexpr char16_t kMenuImportReplace[] = u"导入（冲突时替换）…";
inline constexpr char16_t kMenuImportRename[] = u"导入（冲突时重命名）…";

inline constexpr char16_t kExportTitle[] = u"导出材料";
inline constexpr char16_t kImportTitle[] = u"导入材料";
inline constexpr char16_t kFilter[] = u"材料文件 (*.json)|*.json|CSV 文件 (*.csv)|*.csv||";
inline constexpr char16_t kAllMaterialsFile[] = u"用户材料.json";
inline constexpr char16_t kCsvNeedsType[] = u"CSV 文件只保存一种材料类型，请在该类型上导出或导入。";
inline constexpr char16_t kWriteFailed[] = u"文件写入失败：";
inline constexpr char16_t kReadFailed[] = u"文件读取失败：";
inline constexpr char16_t kImportRefused[] = u"导入失败，材料没有改变：";
inline constexpr char16_t kImportConflicts[] =
    u"导入没有进行，材料没有改变。以下材料与材料库中的冲突：";
inline constexpr char16_t kChoosePolicy[] = u"可在右键菜单中选择冲突时的处理方式后再导入。";

inline constexpr char16_t kImportSummaryFormat[] =
    u"导入完成：新增 %d，替换 %d，重命名 %d，未变 %d，跳过 %d。";
inline constexpr char16_t kImportConflictsHead[] = u"冲突：";
inline constexpr char16_t kImportChangedFormat[] = u"%s「%s」与材料库中同一 GUID 的材料不同";
inline constexpr char16_t kImportNameTakenFormat[] = u"%s「%s」：材料库中已有同名材料";
// What the import made of a conflict.
inline constexpr char16_t kImportReplaced[] = u"已替换";
inline constexpr char16_t kImportReplacedByName[] = u"已替换同名的材料";
inline constexpr char16_t kImportSameByName[] = u"同名的材料内容相同，未改变";
inline constexpr char16_t kImportSkipped[] = u"已跳过";
inline constexpr char16_t kImportKeptBothFormat[] =
    u"两者都保留，导入的材料名为“%s”，使用新的 GUID";
inline constexpr char16_t kImportRenamedFormat[] = u"已改名为“%s”";
// Why an import refused a file: "PLACE：WHY", one line a refusal (ImportRefusalText).
inline constexpr char16_t kPlaceFile[] = u"文件";
inline constexpr char16_t kPlaceRowFormat[] = u"第%d行";
inline constexpr char16_t kPlaceColumnFormat[] = u"第%d列";
inline constexpr char16_t kPlaceCaptionFormat[] = u"（%s）";
inline constexpr char16_t kPlaceTypeFormat[] = u"第%d类";
inline constexpr char16_t kPlaceMaterialFormat[] = u"第%d个材料";
inline constexpr char16_t kPlaceValueFormat[] = u"的“%s”";
inline constexpr char16_t kPlaceGuid[] = u"的 GUID";
inline constexpr char16_t kPlaceTypeName[] = u"的类型名";
inline constexpr char16_t kPlaceOfTypeFormat[] = u"的“%s”项";
inline constexpr char16_t kPlaceMemberFormat[] = u"“%s”项";
inline constexpr char16_t kPlaceSeparator[] = u"：";

inline constexpr char16_t kRefusedNotJson[] = u"不是有效的 JSON 文件";
inline constexpr char16_t kRefusedNotJsonAtFormat[] =
    u"不是有效的 JSON 文件（第%s行第%s列附近有误）";
inline constexpr char16_t kRefusedNulByteFormat[] = u"不是有效的 JSON 文件（第%s字节是空字符）";
inline constexpr char16_t kRefusedExpectedObject[] = u"此处应为 JSON 对象（{…}）";
inline constexpr char16_t kRefusedExpectedArray[] = u"此处应为 JSON 数组（[…]）";
inline constexpr char16_t kRefusedExpectedString[] = u"此处应为带引号的文本";
inline constexpr char16_t kRefusedExpectedIntegerFormat[] = u"此处应为整数，而不是 %s";
inline constexpr char16_t kRefusedWrongFormatFormat[] = u"应为“%s”：这不是材料文件";
inline constexpr char16_t kRefusedUnknownVersionFormat[] =
    u"文件的版本 %s 无法读取（本程序读取版本 %s）";
inline constexpr char16_t kRefusedMemberTwiceFormat[] = u"“%s”在同一对象中出现了两次";
inline constexpr char16_t kRefusedUnknownMemberFormat[] = u"有未知的项“%s”";
inline constexpr char16_t kRefusedMissingMemberFormat[] = u"缺少“%s”项";
inline constexpr char16_t kRefusedBrokenQuoting[] =
    u"引号不完整（字段中的引号须写成两个，带引号的字段须以引号结束）";
inline constexpr char16_t kRefusedCsvReaderFormat[] = u"无法读取 CSV 文件（%s）";
inline constexpr char16_t kRefusedUnknownEncoding[] =
    u"文件的编码无法识别（不是 UTF-8、带字节顺序标记的 UTF-16 或 GB18030），"
    u"请在电子表格程序中另存为“CSV UTF-8”";
inline constexpr char16_t kRefusedNotUtf8[] = u"文本不是有效的 UTF-8";
inline constexpr char16_t kRefusedNoHeaderFormat[] =
    u"没有表头（应为材料类型“%s”的各列标题和 %s 列）";
inline constexpr char16_t kRefusedCaptionTwiceFormat[] = u"列标题“%s”与第%s列重复";
inline constexpr char16_t kRefusedUnknownCaptionFormat[] = u"材料类型“%s”没有列标题为“%s”的属性";
inline constexpr char16_t kRefusedFieldCountFormat[] = u"有 %s 个字段，而表头有 %s 个";
inline constexpr char16_t kRefusedUnknownTypeFormat[] = u"没有名为“%s”的材料类型";
inline constexpr char16_t kRefusedUnknownPropertyFormat[] = u"材料类型“%s”没有属性“%s”";
inline constexpr char16_t kRefusedNotAGuidFormat[] =
    u"“%s”不是 GUID（应为 8-4-4-4-12 位十六进制数字）";
inline constexpr char16_t kRefusedGuidTwiceFormat[] = u"GUID %s 在文件中出现了两次（另见%s）";
inline constexpr char16_t kRefusedSystemGuidFormat[] = u"GUID %s 是“%s”类的系统材料“%s”，不能修改";
inline constexpr char16_t kRefusedOtherTypesGuidFormat[] =
    u"GUID %s 是“%s”类的用户材料“%s”，不属于“%s”类";
inline constexpr char16_t kRefusedNoValueFormat[] = u"材料“%s”没有属性“%s”的值";
inline constexpr char16_t kRefusedNameReplacedTwiceFormat[] =
    u"“%s”类中名为“%s”的材料将被替换两次（另见%s）";
inline constexpr char16_t kRefusedNameReplacedTwiceByAnother[] = u"文件中的另一个材料";
inline constexpr char16_t kRefusedDefinitionFormat[] = u"材料库拒绝了“%s”类的用户定义";

// A long list ends with how many lines it has.
inline constexpr char16_t kListedCountFormat[] = u"\n……共 %d 项";

// What the dialog says of a save the store refused with `status` (not a conflict, which
// offers a merge); bServer: the store is on a server, not in a file; cause: what the store
// knows of an unreachable server.
inline const char16_t* SaveFailureText(KES::ErrorStatus status, bool bServer,
                                       kesdpm::ServerCause cause = kesdpm::ServerCause::eNone) {
    switch (status) {
        case KES::eReadOnly:
            return bServer ? kServerReadOnlyText : kSaveFailedText;
        case KES::eNoRight:
            return kNoRightText;
        case KES::eUnreachable:
            switch (cause) {
                case kesdpm::ServerCause::eConnectFailed:
                    return kConnectFailedText;
                case kesdpm::ServerCause::eConnectionLost:
                    return kConnectionLostText;
                case kesdpm::ServerCause::eServerRestarted:
                    return kServerRestartedText;
                case kesdpm::ServerCause::eNone:
                    break;
            }
            return kUnreachableText;
        case KES::eRemoved:
            return kRemovedText;
        case KES::eNoSpace:
            return bServer ? kServerNoSpaceText : kNoSpaceText;
        case KES::eBusy:
            return kBusyText;
        case KES::eIoError:
        case KES::eBadFile:
            return kIoErrorText;
        default:
            return kSaveFailedText;
    }
}

// The same for the store's last status.
inline const char16_t* LastSaveFailureText() {
    const CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    return SaveFailureText(pStore->GetLastStatus(), kesdpm::IsServerStore(pStore->GetPath()),
                           pStore->GetLastCause());
}

}  // namespace kesmaterial::ui
