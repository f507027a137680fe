// The shared values every window reads and the start-up fills. One instance, `Var`; tests
// reset it with `Var = Variaveis{}`.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct Variaveis {
    // Folders (each ends in '/').
    QString PastaPrograma;
    QString PastaDados;
    QString PastaEnvio, PastaRetorno, PastaAutorizados, PastaValidar, PastaEnviados;
    QString AnoMesNota;  // MMYYYY of the document in hand

    // Settings loaded at start-up.
    QString UsaBaseExterna;       // "S" or ""
    QString CaminhoBaseExterna;
    QString TipoIntegracao;       // "00" NF-e, "01"/"02" model-1 layouts
    QString SemGtin = "0";
    QString UsaCest;
    QString ModuloReceituario = "0";
    QString LeiMonofasica = "0";
    QString CstPisMono = "4", PPisMono = "0", CstCofinsMono = "4", PCofinsMono = "0";
    int PedeNrConversao = 0;
    QString InformaNrConversao = "N";
    QString UsaPartilhaIcms = "0";
    QString HorarioVerao = "0";
    QString FusoHorario = "-03:00";
    QString Ambiente;             // "1" production, "2" homologation, "" unknown
    QString FormaEmissao = "0";   // emission-form setting ("0" invoice window, "1" queue)
    QString ImpressorDanfe = "0"; // "0" UniDANFE, "1" command-file monitor
    QString LogotipoDanfe = "NT";
    QString TipoEnvioEmail = "0";
    QString TerminalConsultaPreco;
    bool CteHabilitado = false;
    bool ControleAcesso = false;
    QString CnpjEmitente;         // digits only
    QString CrtEmitente;
    QString PastaAcbrCte;
    QString UsuarioLogado;
    QString InternetOk = "N";

    // Command line.
    QStringList CamposLinhaComando;  // the nine raw fields, "" when missing
    QString IdRequisicao, SerieRequisicao, NumeroRequisicao, AcaoRequisicao;
    QString CpfCnpjRequisicao, SistemaChamador;
    QString NrDocOrigem = "0";
    double VrDocOrigem = 0;
    QString ModoIntegracao = "N";
    QString StatusRequisicao;

    // Pick, dialog and check results.
    QVariant RetornoBusca, RetornoBusca2;
    QString NomeClienteBusca, OutInfCliente;
    QString CodMunicipio, CodUF, CodPais, NomeMunicipio, SiglaUFEscolhida, CodUFTexto;
    QString CteCodMunicipio, CteCodUF, CteCodPais, UFSelecionada;
    QString RespostaSN, RespostaPergunta;
    QString GtinValido;
    QString CpfCnpjFormatado;
    QVariant DocValido;           // validity, and also a mail tag for the e-mail windows
    QString CpfCnpjSemMascara;
    QString InfAdicionalItem;
    QString EmailCliente, OrigemCapXml, EnderecoWeb, MesAnoEnvioXml;
    QVariant ModoListaServico;

    // Hand-over values between windows.
    QString CaminhoArquivo, CaminhoArquivoSaida;
    QString SerieDocumento, NumeroDocumento, ModoGeracaoXml, ProcessoConcluido;
    QVariant EmissaoSolicitada;
    QString DonoCpf, DonoRg, DonoRntrc, DonoNome, DonoUf, DonoTipo;
    QString NovoManifesto;        // "S" the manifest window opens a new manifest, "N" an open one

    // The invoice in hand and its emission.
    QString EmitirNfe = "N";      // "S" while an NF-e is handed to the writer and the monitor
    QString ModoEmissao;          // "1" normal, "2" contingency, "3" forced retrieval, "V" preview
    QString NfeProcessada = "N";  // "S" once the emission monitor settled the invoice
    QString TipoOperacaoExterior; // "I" import, "E" export, "" neither
    QString LayoutNota;           // first two characters of nf.ini's last line ("00" NF-e)
};

inline Variaveis Var;
