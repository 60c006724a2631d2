-- The rows of a small poll database with the cases the site data export must get right; the
-- tables are those the poll database writer creates.
INSERT INTO pages VALUES
  (1, 'https://www.stimmwaage.example/umfragen/', 'bundestag_overview', 'Sonntagsfrage', '2024-03-15T10:00:00+01:00', 'data/raw_html/umfragen.htm'),
  (2, 'https://www.stimmwaage.example/umfragen/landtage/bayern.htm', 'landtag', 'Landtagswahl in Bayern', '2024-03-15T10:00:01+01:00', 'data/raw_html/umfragen_landtage_bayern.htm'),
  (3, 'https://www.stimmwaage.example/umfragen/landtage/', 'landtag_index', 'Landtage', '2024-03-15T10:00:02+01:00', 'data/raw_html/umfragen_landtage.htm'),
  (4, 'https://www.stimmwaage.example/umfragen/europawahl.htm', 'europawahl', 'Europawahl', '2024-03-15T10:00:03+01:00', 'data/raw_html/umfragen_europawahl.htm');

-- The stored copy of page 2 (raw_html/umfragen_landtage_bayern.htm) as the raw view lists it:
-- its header row is raw row 0, so the first poll (body row 0) is raw row 1.
INSERT INTO raw_table_cells VALUES
  (2, 0, 0, 0, 'Institut'), (2, 0, 0, 1, 'Auftraggeber'), (2, 0, 0, 2, 'Datum'), (2, 0, 0, 3, 'CSU'), (2, 0, 0, 4, 'SPD'),
  (2, 0, 1, 0, 'GMS*'), (2, 0, 1, 1, 'Bild'), (2, 0, 1, 2, '12.03.2024'), (2, 0, 1, 3, '40 %'), (2, 0, 1, 4, '8 %'),
  (2, 0, 2, 0, 'Landtagswahl am 08.10.2023'), (2, 0, 2, 1, '37,0 %'), (2, 0, 2, 2, '8,4 %'),
  (3, 0, 0, 0, 'Bayern');

INSERT INTO poll_observations VALUES
  (1, 1, 1, -1, 'https://www.stimmwaage.example/umfragen/', 'bundestag_overview', 'bundestag', 'Deutschland', 'Bundestag', 'poll',
   'Forsa', NULL, '2024-03-12', NULL, NULL, NULL, 'T', 2502, NULL, '{"source_column": "Forsa", "date": "12.03.2024"}'),
  (2, 2, 0, 0, 'https://www.stimmwaage.example/umfragen/landtage/bayern.htm', 'landtag', 'landtag', 'Bayern', 'Landtagswahl in Bayern', 'poll',
   'GMS*', 'Bild', '2024-03-12', '05.–11.03.', '2024-03-05', '2024-03-11', NULL, 1005, 12.5, '{"Institut": "GMS*", "Auftraggeber": "Bild", "Datum": "12.03.2024"}'),
  (3, 2, 0, 1, 'https://www.stimmwaage.example/umfragen/landtage/bayern.htm', 'landtag', 'landtag', 'Bayern', 'Landtagswahl in Bayern', 'election_result',
   NULL, 'Landtagswahl am 08.10.2023', '2023-10-08', NULL, NULL, NULL, NULL, NULL, NULL, '{"Institut": "Landtagswahl am 08.10.2023"}'),
  (4, 4, 1, 3, 'https://www.stimmwaage.example/umfragen/europawahl.htm', 'europawahl', 'europawahl', 'Deutschland', 'Europawahl', 'poll',
   'Emnid', '', NULL, '', NULL, NULL, NULL, NULL, NULL, '{"Institut": "Emnid"}'),
  (5, 4, 1, 4, 'https://www.stimmwaage.example/umfragen/europawahl.htm', 'europawahl', 'europawahl', 'Deutschland', 'Europawahl', 'poll',
   'Infratest dimap 12.03.2021', '?', '2021-03-12', NULL, NULL, NULL, 'TOM', NULL, NULL, '{"Institut": "Infratest dimap 12.03.2021"}'),
  (6, 1, 1, -1, 'https://www.stimmwaage.example/umfragen/', 'bundestag_overview', 'bundestag', 'Deutschland', 'Bundestag', 'average',
   'Mittelwert', NULL, '2024-03-01', NULL, NULL, NULL, NULL, NULL, NULL, '{"source_column": "Mittelwert", "date": "01.03.2024"}'),
  (7, 2, 0, 0, 'https://www.stimmwaage.example/umfragen/landtage/bayern.htm', 'landtag', 'landtag', 'Bayern', 'Landtagswahl in Bayern', 'poll',
   'INSA', 'BILD*', '2023-01-10', NULL, NULL, NULL, 'O', 1000, NULL, '{"Institut": "INSA", "archived_from_previous_database": true, "archive_reason": "Datensatz war in einem frueheren lokalen Lauf vorhanden."}'),
  (8, 4, 1, 0, 'https://www.stimmwaage.example/umfragen/europawahl.htm', 'europawahl', 'europawahl', 'Deutschland', 'Europawahl', 'poll',
   'Forsch''gr. Wahlen', 'ZDF', '2024-02-01', '29.–31.01.', '2024-01-29', '2024-01-31', NULL, 1119, NULL, '{"Institut": "Forsch''gr. Wahlen"}');

INSERT INTO poll_values VALUES
  (1, 'CDU/CSU', 30.0, '30 %'), (1, 'SPD', 15.5, '15,5 %'), (1, 'AfD', 20.0, '20 %'),
  (2, 'CSU', 40.0, '40 %'), (2, 'SPD', 8.0, '8 %'),
  (3, 'CSU', 37.0, '37,0 %'), (3, 'SPD', 8.4, '8,4 %'),
  (4, 'CDU/CSU', 30.1, '30,1 %'),
  (6, 'CDU/CSU', 29.95, '29,95 %'),
  (7, 'CSU', 41.0, '41 %'),
  (8, 'CDU/CSU', 0.1, '0,1 %'), (8, 'GRUENE', 100.0, '100 %');

INSERT INTO coalition_sums VALUES
  (1, 'CDU/CSU+SPD', 'Union-SPD', 2, 45.5, 45.5, 330, 630, 1, 'Sainte-Laguë'),
  (1, 'CDU/CSU+AfD', NULL, 2, 50.0, 50.0, 340, 630, 1, 'Sainte-Laguë'),
  (1, 'SPD+GRUENE', NULL, 2, 27.0, 27.0, 180, 630, 0, 'Sainte-Laguë'),
  (2, 'CSU+SPD', 'Schwarz-Rot', 2, 48.0, 48.0, 100, 180, 1, 'Sainte-Laguë'),
  (2, 'CSU+SPD+AFD', NULL, 3, 48.0, 48.0, 100, 180, 1, 'Sainte-Laguë'),
  (3, 'CSU+SPD', 'Schwarz-Rot', 2, 45.4, 45.4, 96, 180, 1, 'Sainte-Laguë'),
  (4, 'CDU/CSU+AfD', NULL, 2, 30.1, 30.1, 200, 630, 0, 'Sainte-Laguë'),
  (6, 'CDU/CSU+SPD', 'Union-SPD', 2, 29.95, 29.95, 200, 630, 0, 'Sainte-Laguë'),
  (8, 'CDU/CSU+AfD', NULL, 2, 0.1, 0.0, 0, 96, 0, 'Sainte-Laguë');
