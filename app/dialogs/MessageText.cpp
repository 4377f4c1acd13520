/*
 * Lays out a message as a small HTML document in which web and mail addresses become anchors, and
 * paints it. Changes of text or font rebuild the document; a new width just wraps it again. After
 * a new text or width the owner is asked, through OnResizeRequest, to give the control the height
 * the text needs. A left click is looked up in the same document and reported through OnLinkClick.
 */
#include "app/dialogs/MessageText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {

const QRegularExpression& LinkPattern() {
    // Matches in either letter case and runs up to white space, a quote or an angle bracket. Being
    // static, the pattern is built once.
    static const QRegularExpression re(QStringLiteral(R"((?:https?://|www\.|mailto:)[^\s<>"']+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

TMessageText::TMessageText(TComponent* AOwner) : TCustomControl(AOwner) {
    doc_ = std::make_unique<QTextDocument>();
    doc_->setDocumentMargin(0);
    SetTabStop(false);
    SetCursor(crArrow);
    Rebuild();
}

TMessageText::~TMessageText() = default;

void TMessageText::Rebuild() {
    links_.clear();
    const QString text = QString::fromStdString(Caption());
    QString html;
    qsizetype pos = 0;
    auto it = LinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Trailing sentence marks are not part of an address.
        QString link = m.captured(0);
        while (!link.isEmpty() && QStringLiteral(".,;:!?)").contains(link.back()))
            link.chop(1);
        // Text and links are escaped, so characters such as < and & appear as typed and are not
        // read as markup.
        html += text.mid(pos, m.capturedStart(0) - pos).toHtmlEscaped();
        html +=
            QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), link.toHtmlEscaped());
        // Continues after the shortened link, so the marks cut off above return as plain text.
        pos = m.capturedStart(0) + link.size();
        links_.push_back(link.toStdString());
    }
    html += text.mid(pos).toHtmlEscaped();
    // Done after escaping, which would otherwise turn the inserted tags into visible text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QFont f = Font()->ToQFont();
    doc_->setDefaultFont(f);
    // Has to precede setHtml, since Qt applies the default style sheet only to HTML set
    // afterwards.
    doc_->setDefaultStyleSheet(
        QStringLiteral("body{color:%1}").arg(vcl::QColorOf(Font()->Color()).name()));
    doc_->setHtml(QStringLiteral("<body>") + html + QStringLiteral("</body>"));
    // Qt takes a negative width as no wrapping, hence the lower limit of 1.
    doc_->setTextWidth(std::max(1, Width()));
    Invalidate();
}

int TMessageText::LineCount() const {
    // An empty QTextDocument still has one block, so it is answered separately.
    if (Caption().empty())
        return 0;
    int lines = 0;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
        if (b.layout())
            lines += b.layout()->lineCount();
    return lines;
}

int TMessageText::TextHeight() const {
    return static_cast<int>(std::ceil(doc_->size().height()));
}

std::string TMessageText::LinkAt(int X, int Y) const {
    // The document has no margin and is drawn at the origin, so client points serve as document
    // points.
    const QString a = doc_->documentLayout()->anchorAt(QPointF(X, Y));
    return a.toStdString();
}

void TMessageText::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Height does not affect wrapping, so a change of height alone asks for nothing.
    const bool widthChanged = AWidth != Width();
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (widthChanged) {
        doc_->setTextWidth(std::max(1, Width()));
        RequestResize();
    }
}

void TMessageText::RequestResize() {
    // The owner usually answers by calling SetBounds, which leads back here; the flag stops that
    // recursion and leaves the new width to the loop below.
    if (requesting_ || !OnResizeRequest)
        return;
    requesting_ = true;
    // The owner's answer may change the width again; ask until it settles.
    for (int round = 0; round < 8 && requestedWidth_ != Width(); ++round) {
        requestedWidth_ = Width();
        OnResizeRequest(this, TRect(Left(), Top(), Left() + Width(), Top() + TextHeight()));
    }
    // Forgotten again, so that a new text at the same width still makes a request.
    requestedWidth_ = -1;
    requesting_ = false;
}

void TMessageText::TextChanged() {
    // First, because the request reports the height of the rebuilt document.
    Rebuild();
    RequestResize();
}

void TMessageText::FontChanged() {
    TCustomControl::FontChanged();
    Rebuild();
}

void TMessageText::Paint() {
    QPainter* p = PaintPainter();
    if (!p)
        return;
    p->fillRect(QRect(0, 0, Width(), Height()), vcl::QColorOf(Color()));
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, vcl::QColorOf(Font()->Color()));
    doc_->documentLayout()->draw(p, ctx);
}

void TMessageText::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    const std::string link = LinkAt(X, Y);
    if (!link.empty() && OnLinkClick)
        OnLinkClick(this, link);
}
