-- folder: data
-- The main database: registers, invoices and the tables every workstation shares.
-- Text columns compare without regard to case, as the old database engine did.

-- Users and their per-menu rights.
CREATE TABLE usuario (
    IdUsu INTEGER PRIMARY KEY AUTOINCREMENT,
    NmUsu TEXT COLLATE NOCASE NOT NULL UNIQUE,
    SenhaHash TEXT NOT NULL DEFAULT '',
    Administrador TEXT COLLATE NOCASE NOT NULL DEFAULT 'N'
);
CREATE TABLE UsuPermi (
    IdUsu INTEGER NOT NULL,
    NmUsu TEXT COLLATE NOCASE,
    Campo TEXT COLLATE NOCASE NOT NULL,
    Valor INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX UsuPermi_usu_campo ON UsuPermi (IdUsu, Campo);

-- ICMS rates by state, as the start-up creates them when missing.
CREATE TABLE Icms_Partilha (CDUF TEXT COLLATE NOCASE, UF TEXT COLLATE NOCASE, IcmsIE REAL, IcmsP REAL);
INSERT INTO Icms_Partilha VALUES
 ('12','AC',17,7),('27','AL',17,7),('13','AM',17,7),('16','AP',17,7),('29','BA',17,7),
 ('23','CE',17,7),('53','DF',17,7),('32','ES',17,7),('52','GO',17,7),('21','MA',17,7),
 ('51','MT',17,7),('50','MS',17,7),('31','MG',18,12),('15','PA',17,7),('25','PB',17,7),
 ('41','PR',18,12),('26','PE',17,7),('22','PI',17,7),('24','RN',17,7),('43','RS',17,12),
 ('33','RJ',18,12),('11','RO',17,7),('14','RR',17,7),('42','SC',17,12),('35','SP',18,18),
 ('28','SE',17,7),('17','TO',17,7);
