// Loads the benchmark's facts (CSV) into DuckDB, then times the GROUP BY that computes the
// browser's grid (every customer by the months of 1998 with totals) on one thread, best of
// five, and prints the milliseconds.
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2];
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
await connection.run(`CREATE TABLE facts AS SELECT * FROM read_csv('${file.replaceAll("'", "''")}', header=true)`);
const query = 'SELECT customer, month, SUM(sales) FROM facts WHERE year = 1998 ' +
  'GROUP BY GROUPING SETS ((customer, month), (customer), (month), ())';
let best = Infinity;
let groups = 0;
for (let run = 0; run < 5; ++run) {
  const start = performance.now();
  const reader = await connection.runAndReadAll(query);
  best = Math.min(best, performance.now() - start);
  groups = reader.getRows().length;
}
console.log(`${best.toFixed(2)} ms (${groups} groups)`);
