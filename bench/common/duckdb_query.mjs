// Loads a benchmark's facts (CSV) into DuckDB as the table facts, then times the query given
// on the command line on one thread, best of five, and prints the milliseconds and the rows.
import { DuckDBInstance } from '@duckdb/node-api';

const [file, query] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
await connection.run(`CREATE TABLE facts AS SELECT * FROM read_csv('${file.replaceAll("'", "''")}', header=true)`);
let best = Infinity;
let rows = 0;
for (let run = 0; run < 5; ++run) {
  const start = performance.now();
  const reader = await connection.runAndReadAll(query);
  best = Math.min(best, performance.now() - start);
  rows = reader.getRows().length;
}
console.log(`${best.toFixed(2)} ms (${rows} rows)`);
