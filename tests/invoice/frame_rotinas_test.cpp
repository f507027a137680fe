/*
 * Pins down the pure helpers for an invoice form: text, dates and amounts go in, and a value or
 * small struct comes back for comparison. The message tests chain a split into four parts with the
 * join that must undo it, and the list-line test likewise feeds a built line to the function that
 * reads its code back. The other tests give literal inputs to a single helper. There is no
 * fixture, so no state passes between tests and they can run in any order.
 */
#include "invoice/saida_quadro.h"

#include <gtest/gtest.h>

using namespace saida;

TEST(FrameRotinas, MensagemDivididaEmTrechosDe200EVoltaSemBrancosDasPontas)
{
    // The text has 250 + 5 + 400 = 655 characters. The second part therefore mixes 50 'a', the
    // five middle characters and 145 'b', the third takes 200 'b', and 55 remain.
    const QString texto = QString(250, QLatin1Char('a')) + QStringLiteral(" fim ") + QString(400, QLatin1Char('b'));
    const MensagemNota m = DivideMensagem(texto);
    EXPECT_EQ(m.msg1, QString(200, QLatin1Char('a')));
    EXPECT_EQ(m.msg2.size(), 200);
    EXPECT_EQ(m.msg3.size(), 200);
    // Beyond 600 characters the rest goes whole into the fourth part: what the request carries.
    EXPECT_EQ(m.msg4, QString(55, QLatin1Char('b')));
    EXPECT_EQ(m.msg1 + m.msg2 + m.msg3 + m.msg4, texto);
    // Exactly 600 characters fill three parts and must not spill into the fourth.
    EXPECT_TRUE(DivideMensagem(QString(600, 'x')).msg4.isEmpty());
    // An empty result means accepted; 5000 is the last length allowed.
    EXPECT_EQ(MensagemRecusada(QString(5000, 'x')), QString());
    EXPECT_FALSE(MensagemRecusada(QString(5001, 'x')).isEmpty());

    // The blank between the words comes from the end of the first part, so trimming part by part
    // would give "PRIMEIRASEGUNDA". Null and empty parts add nothing.
    EXPECT_EQ(JuntaMensagem(QStringLiteral(" PRIMEIRA "), QStringLiteral("SEGUNDA "), QVariant(), QStringLiteral("")),
              QStringLiteral("PRIMEIRA SEGUNDA"));
}

// Split and joined back, a message is the one typed (trimmed as a whole), wherever its blanks
// fall against the cuts.
TEST(FrameRotinas, MensagemDivididaVoltaComoDigitada)
{
    const auto branco = [](int n, int posicao) {  // n characters, a blank at the 1-based position
        QString t(n, 'x');
        t[posicao - 1] = ' ';
        return t;
    };
    // Positions 200 and 400 end a part, while 201 and 401 begin the next one; a join that trimmed
    // the parts would lose these blanks.
    const QString casos[] = {
        branco(201, 200), branco(202, 201), branco(450, 200), branco(450, 201), branco(600, 400),
        branco(600, 401), branco(600, 599), QString(200, 'x'), QString(1, 'x'),
        QString(199, 'x') + "  " + QString(199, 'y'),  // two blanks across the cut
    };
    for (const QString& t : casos) {
        const MensagemNota m = DivideMensagem(t);
        // On failure this prints the zero-based index of the first blank, or -1 if the text has
        // none.
        EXPECT_EQ(JuntaMensagem(m.msg1, m.msg2, m.msg3, m.msg4), t) << t.indexOf(' ');
    }
    EXPECT_EQ(JuntaMensagem(QString(199, 'x') + " ", QVariant(), " ", QVariant()), QString(199, 'x'));
}

TEST(FrameRotinas, LinhaDeListaComNomeEmQuarentaCaracteres)
{
    const QString curto = LinhaLista40(QStringLiteral("TRANSPORTES SUL"), QStringLiteral("12"));
    EXPECT_EQ(curto.indexOf('|'), 40);
    EXPECT_TRUE(curto.startsWith(QStringLiteral("TRANSPORTES SUL ")));
    EXPECT_EQ(CodigoDaLinha(curto), QStringLiteral("12"));

    // A name over 40 characters is cut, not allowed to push the bar, so the bar stays at index 40
    // as it does for a padded short name.
    const QString longo = LinhaLista40(QString(55, QLatin1Char('X')), QStringLiteral("7"));
    EXPECT_EQ(longo, QString(40, QLatin1Char('X')) + QStringLiteral("|7"));
    EXPECT_EQ(CodigoDaLinha(QStringLiteral("sem codigo")), QString());
}

TEST(FrameRotinas, EntradaPeloPrimeiroCaractere)
{
    const QStringList frete = {"0 - Remetente CIF", "1 - Destinatario FOB", "2 - Terceiros",
                               "3 - Próprio Remetente", "4 - Próprio Destinatário", "9 - Sem Frete"};
    // The result is a list position, not the code itself: '9' is the sixth entry, hence 5. Text
    // cut short still matches.
    EXPECT_EQ(EntradaPorCodigo(frete, QStringLiteral("9 - Sem Fr")), 5);
    EXPECT_EQ(EntradaPorCodigo(frete, QStringLiteral("1")), 1);
    EXPECT_EQ(EntradaPorCodigo(frete, QStringLiteral("7")), -1);
    EXPECT_EQ(EntradaPorCodigo(frete, QString()), -1);
}

TEST(FrameRotinas, ParcelasDivididasAoCentavoComRestoNaUltima)
{
    // Days are counted from the base date, not by calendar month: 31 January plus 30 days is 1
    // March in a leap year.
    const Parcelamento p = MontaParcelas(QStringLiteral("003|30;60;90"), QStringLiteral("15"), QDate(2024, 1, 31), 100.0);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.parcelas.size(), 3);
    EXPECT_EQ(p.parcelas[0].fatnr, QStringLiteral("15A"));
    EXPECT_EQ(p.parcelas[2].fatnr, QStringLiteral("15C"));
    EXPECT_EQ(p.parcelas[0].dtv, QDate(2024, 3, 1));
    EXPECT_EQ(p.parcelas[2].dtv, QDate(2024, 4, 30));
    EXPECT_DOUBLE_EQ(p.parcelas[0].valor, 33.33);
    EXPECT_DOUBLE_EQ(p.parcelas[1].valor, 33.33);
    // The last instalment absorbs the rounding: 100.00 - 2 × 33.33 = 33.34, so the sum stays exact
    // to the cent.
    EXPECT_DOUBLE_EQ(p.parcelas[2].valor, 33.34);

    // "Outros" and a term without days give no instalment; a bad day count is refused.
    EXPECT_TRUE(MontaParcelas(QStringLiteral("000|X;Outros"), "1", QDate(2024, 1, 1), 10).parcelas.isEmpty());
    EXPECT_TRUE(MontaParcelas(QStringLiteral("001|"), "1", QDate(2024, 1, 1), 10).parcelas.isEmpty());
    EXPECT_FALSE(MontaParcelas(QStringLiteral("002|30;abc"), "1", QDate(2024, 1, 1), 10).ok);

    // Zero days is a real term, unlike an empty list: one instalment, due on the base date for the
    // full amount.
    const Parcelamento avista = MontaParcelas(QStringLiteral("001|0"), "8", QDate(2024, 5, 2), 19.99);
    ASSERT_EQ(avista.parcelas.size(), 1);
    EXPECT_EQ(avista.parcelas[0].dtv, QDate(2024, 5, 2));
    EXPECT_DOUBLE_EQ(avista.parcelas[0].valor, 19.99);
}

TEST(FrameRotinas, ChaveConfereComDataSerieENumero)
{
    // State 35, 2405, CNPJ, model 55, series 001, number 000000123, type 1, code, digit.
    const QString chave = QStringLiteral("35") + "2405" + "12345678000195" + "55" + "001" + "000000123" + "1" +
                          "05202402" + "7";
    ASSERT_EQ(chave.size(), 44);
    // Series "1" and number "123" match the zero-padded "001" and "000000123" in the key. The date
    // is represented there by year and month, 2405.
    EXPECT_TRUE(ChaveConfere(chave, "1", "123", QDate(2024, 5, 2)));
    EXPECT_FALSE(ChaveConfere(chave, "2", "123", QDate(2024, 5, 2)));
    EXPECT_FALSE(ChaveConfere(chave, "1", "124", QDate(2024, 5, 2)));
    EXPECT_FALSE(ChaveConfere(chave, "1", "123", QDate(2024, 6, 2)));
    EXPECT_FALSE(ChaveConfere(chave.left(43), "1", "123", QDate(2024, 5, 2)));
}

TEST(FrameRotinas, HoraGravadaComSegundosEValorDeCaixa)
{
    EXPECT_EQ(HoraGravada(QStringLiteral("08:05")), QStringLiteral("08:05:00"));
    EXPECT_EQ(HoraGravada(QString()), QString());
    // The dot groups thousands and the comma marks decimals; unreadable or null text yields 0, so
    // callers can't tell it from a real zero.
    EXPECT_DOUBLE_EQ(ValorTexto(QStringLiteral("R$ 1.234,50")), 1234.5);
    EXPECT_DOUBLE_EQ(ValorTexto(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(ValorTexto(QString()), 0);
}
