// The net under the manifest and the CT-e: each request as the writer builds it, with its road
// modal, then made invalid in one field a clerk types. The modal's content is open in the main
// schemas and checked against its own; a spoiled request is refused naming the box with the
// value, and the send folder stays empty.
#include "cte_xml_apoio.h"
#include "mdfe_xml_apoio.h"

#include "nfe/esquema_pedido.h"
#include "support/troca_xml.h"
#include "support/xsd_check.h"
#include "transport/mdfe_xml.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using trocaxml::Troca;

// Runs variants of one manifest and one CT-e through nfe::GravaPedido, the step that checks a
// request and writes it to the send folder. Each test fills an installation, has the writer build
// one request, and derives a table of cases from it with Troca, so each case starts again from the
// same good text. ConfereTransporte takes the table in order: refused cases are judged by their
// message, accepted ones are moved aside and validated together by xsdcheck at the end.
struct CasoTransporte {
    const char* nome;
    QByteArray xml;
    const char* recusa;  // nullptr: written
};

// pasta must end in a separator, because the file name is appended to it directly. The function
// returns void, as the ASSERT macros in it require.
void ConfereTransporte(const std::vector<CasoTransporte>& casos, const QString& pasta)
{
    // Holds the accepted copies until the schema check at the end; the directory is deleted when
    // the function returns, so the check cannot move to the caller.
    QTemporaryDir copias;
    QStringList validos;
    for (const CasoTransporte& c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        const bool ok = nfe::GravaPedido(pasta + "pedido.xml", c.xml, &erro);
        if (c.recusa) {
            EXPECT_FALSE(ok);
            // recusa is only the beginning of the message: a case may give the whole sentence or
            // stop after the box and its value, leaving the rest untested.
            EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.recusa))) << erro.toStdString();
            // Hidden files count too, so a hidden leftover of a refused write also fails the case.
            EXPECT_TRUE(QDir(pasta).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            // A failure here leaves the function, so the remaining cases and the final schema
            // check do not run.
            ASSERT_TRUE(ok) << erro.toStdString();
            // Numbered by the copies already kept: in the manifest's table "as written" becomes
            // 0.xml and "Mercosul plate" 1.xml, whatever refused cases stand between them.
            const QString copia = copias.filePath(QString::number(validos.size()) + ".xml");
            // Every case uses the name pedido.xml, so an accepted file has to leave the folder or
            // the next refused case would not find it empty.
            ASSERT_TRUE(QFile::rename(pasta + "pedido.xml", copia));
            validos << copia;
        }
    }
    // Outside the loop's SCOPED_TRACE, so a failure here carries no case name; the number of the
    // copy leads back to it.
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

TEST(EsquemaTransporte, ManifestoComOModalConferidoCampoACampo)
{
    MdfeXmlInstall inst;
    // The fields placar, ufplacar, tarar and capkgr describe the trailer, which the veicReboque
    // cases below depend on.
    inst.manifesto("1", {{"tpemit", "1"}, {"rntrc", "12345678"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"NCM", "12019000"},
                         {"CnpjSeg", "11222333000181"}, {"CnpjSegur", "24681357000140"}, {"NmSegur", "SEGURADORA X"},
                         {"NoAP", "AP-1"}, {"NoAV", "AV-2"}, {"placar", "XYZ9A87"}, {"ufplacar", "PR"}, {"tarar", "4000"},
                         {"capkgr", "20000"}});
    inst.documento("1", MdfeInstall::Chave("1", "70", "57"), "41PR", "06902CURITIBA", 10, 1);
    inst.pagamento("1");
    QString erro;
    const auto escrito = mdfe::MontaXmlMdfe(*inst.banco(), {"1", "1", "N", "2", "0", QTime(9, 30, 5)}, &erro);
    // Stops the test before the result is dereferenced, which would be undefined if nothing was
    // built.
    ASSERT_TRUE(escrito) << erro.toStdString();
    const QByteArray m = *escrito;
    ASSERT_TRUE(m.contains("<veicReboque>")) << m.constData();

    // Two of the eleven cases are accepted. The driver is left out by two nested swaps, one for
    // xNome and one for CPF, and the refusal expected names the missing name.
    ConfereTransporte(
        {
            {"as written", m, nullptr},
            {"plate typed with its hyphen", Troca(m, "veicTracao", "placa", "EJK-2B45"),
             "O campo Placa do veículo (EJK-2B45) não está no formato aceito pela SEFAZ"},
            {"trailer's plate in small letters", Troca(m, "veicReboque", "placa", "xyz9a87"),
             "O campo Placa do reboque (xyz9a87)"},
            {"Mercosul plate", Troca(m, "veicTracao", "placa", "ABC1D23"), nullptr},
            {"RNTRC of seven digits", Troca(m, "infANTT", "RNTRC", "4512345"), "O campo RNTRC do emitente (4512345)"},
            {"tare with a thousands point", Troca(m, "veicTracao", "tara", "8.500"), "O campo Tara KG do veículo (8.500)"},
            {"trailer's capacity with a comma", Troca(m, "veicReboque", "capKG", "20000,5"),
             "O campo Cap.KG do reboque (20000,5)"},
            {"plate's state in small letters", Troca(m, "veicTracao", "UF", "sp"), "O campo UF do veículo (sp)"},
            {"driver's CPF with its mask", Troca(m, "condutor", "CPF", "123.456.789-09"),
             "O campo CPF do condutor (123.456.789-09)"},
            {"driver left out", Troca(Troca(m, "condutor", "xNome", nullptr), "condutor", "CPF", nullptr),
             "O campo nome do condutor não foi informado"},
            {"start of the trip as typed", Troca(m, "ide", "dhIniViagem", "13/05/2026 08:00"),
             "O campo Dt.Inicio Viagem / Hr.Inicio Viag. (13/05/2026 08:00)"},
        },
        inst.pastas.envio);
}

TEST(EsquemaTransporte, ConhecimentoComOModalConferidoCampoACampo)
{
    CteXmlInstall inst;
    inst.conhecimentoCompleto("1");
    cte::PedidoCte p;
    // Series and number must match the CT-e filled in above, since they tell the writer which one
    // to build.
    p.serie = "1";
    p.numero = "1";
    p.modo = "N";
    p.ambiente = "2";
    p.horarioVerao = "0";
    p.agora = QTime(14, 5, 9);
    QString erro;
    const auto escrito = cte::MontaXmlCte(*inst.banco(), *inst.cte(), p, &erro);
    ASSERT_TRUE(escrito) << erro.toStdString();
    const QByteArray c = *escrito;

    // The RNTRC cases surround the accepted forms: seven and nine digits are refused, while the
    // word ISENTO passes.
    ConfereTransporte(
        {
            {"as written", c, nullptr},
            {"RNTRC of seven digits", Troca(c, "rodo", "RNTRC", "1234567"), "O campo RNTRC (1234567)"},
            {"RNTRC of nine digits", Troca(c, "rodo", "RNTRC", "123456789"), "O campo RNTRC (123456789)"},
            {"RNTRC ISENTO", Troca(c, "rodo", "RNTRC", "ISENTO"), nullptr},
            {"sender's CNPJ with its mask", Troca(c, "rem>", "CNPJ", "24.681.357/0001-40"),
             "O campo CNPJ do remetente (24.681.357/0001-40)"},
            {"recipient's postal code with its hyphen", Troca(c, "enderDest", "CEP", "80000-000"),
             "O campo CEP do destinatário (80000-000)"},
            {"component value with a decimal comma", Troca(c, "Comp", "vComp", "1.000,00"),
             "O campo valor do componente (1.000,00)"},
            {"cargo quantity with a comma", Troca(c, "infQ", "qCarga", "10,0000"),
             "O campo Peso Bruto Total da carga (10,0000)"},
        },
        inst.pastas.envio);
}

}  // namespace
