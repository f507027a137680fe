// The last net where Qt delivers events: whatever a window's handler lets escape is shown as
// the database errors are shown, and the object goes on taking events.
#include "platform/aplicacao.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "support/dialog_script.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An object whose handler fails the way the windows' handlers did: the data layer throws.
class Falha : public QObject {
public:
    std::function<void()> lanca;
    int recebidos = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++recebidos;
            if (lanca)
                lanca();
            return true;
        }
        return QObject::event(e);
    }
};

TEST(Aplicacao, FalhaQueEscapaDoEventoEMostradaEOObjetoSegueRecebendo)
{
    DialogScript s;
    Falha f;
    QEvent ev(QEvent::User);
    auto entrega = [&] { return aplicacao::EntregaProtegida([&] { return QCoreApplication::sendEvent(&f, &ev); }); };

    f.lanca = [] { throw db::DbError(db::ErrorKind::FileNotFound, "O arquivo /dados/dados.mdb não foi encontrado."); };
    s.expectMsg("Erro 3024: O arquivo /dados/dados.mdb não foi encontrado.\r\nA operação não foi concluída.");
    EXPECT_FALSE(entrega());
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(s.messages().back().title, dlg::kAtencao);

    // The same failure again at once (the activation after its box closed): no second box.
    EXPECT_FALSE(entrega());
    EXPECT_EQ(s.messages().size(), 1u);
    // The clerk pressing the failing action again is told again, and so at every press; the
    // failure of an event the press sets off (the box left, a focus change) counts as the press's.
    for (int vez = 0; vez < 2; ++vez) {
        s.expectMsg("Erro 3024: O arquivo /dados/dados.mdb não foi encontrado.");
        EXPECT_FALSE(aplicacao::EntregaProtegida([&] { return QCoreApplication::sendEvent(&f, &ev); }, true));
        s.verify();
    }
    s.expectMsg("Erro 3024: O arquivo /dados/dados.mdb não foi encontrado.");
    EXPECT_TRUE(aplicacao::EntregaProtegida([&] { return entrega(), true; }, true));
    s.verify();
    EXPECT_EQ(s.messages().size(), 4u);

    // Another failure is shown; any exception, not only the data layer's.
    f.lanca = [] { throw std::runtime_error("falha de leitura"); };
    s.expectMsg("Erro: falha de leitura\r\nA operação não foi concluída.");
    EXPECT_FALSE(entrega());
    f.lanca = [] { throw 42; };
    s.expectMsg("Erro inesperado.");
    EXPECT_FALSE(entrega());
    s.verify();

    // The object is whole and takes the next event.
    f.lanca = nullptr;
    EXPECT_TRUE(entrega());
    EXPECT_EQ(f.recebidos, 8);
    EXPECT_EQ(s.messages().size(), 6u);
}

// The presses by which a clerk starts something, and events that only follow from one.
TEST(Aplicacao, PressaoDoBalconistaSaoTeclasCliquesEAtalhos)
{
    const struct {
        QEvent::Type tipo;
        bool pressao;
    } casos[] = {
        {QEvent::KeyPress, true},          {QEvent::KeyRelease, true},          {QEvent::ShortcutOverride, true},
        {QEvent::Shortcut, true},          {QEvent::MouseButtonPress, true},    {QEvent::MouseButtonRelease, true},
        {QEvent::MouseButtonDblClick, true}, {QEvent::FocusOut, false},          {QEvent::Timer, false},
        {QEvent::MetaCall, false},         {QEvent::WindowActivate, false},     {QEvent::MouseMove, false},
    };
    for (const auto& c : casos) {
        QEvent e(c.tipo);
        EXPECT_EQ(aplicacao::PressaoDoBalconista(&e), c.pressao) << int(c.tipo);
    }
}

}  // namespace
