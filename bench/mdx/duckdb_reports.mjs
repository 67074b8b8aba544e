// Loads the report benchmark's facts (CSV) into DuckDB, then times the query a job file names
// (best of five, one thread) and prints the milliseconds. The job file holds the query's name
// ("ytd" or "rank") on its first line and the CSV's path on its second.
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const [name, file] = readFileSync(process.argv[2], 'utf8').split('\n');
const queries = {
  // Monthly sales and their running total within each year.
  ytd: 'SELECT year, month, s, SUM(s) OVER (PARTITION BY year ORDER BY month) FROM ' +
    '(SELECT year, month, SUM(sales) AS s FROM facts GROUP BY year, month) ORDER BY year, month',
  // Each customer's sales and rank, ties sharing a rank.
  rank: 'SELECT customer, SUM(sales) AS s, RANK() OVER (ORDER BY SUM(sales) DESC) FROM facts ' +
    'GROUP BY customer ORDER BY customer',
};
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
await connection.run(`CREATE TABLE facts AS SELECT * FROM read_csv('${file.replaceAll("'", "''")}', header=true)`);
let best = Infinity;
let rows = 0;
for (let run = 0; run < 5; ++run) {
  const start = performance.now();
  const reader = await connection.runAndReadAll(queries[name]);
  best = Math.min(best, performance.now() - start);
  rows = reader.getRows().length;
}
console.log(`${best.toFixed(2)} ms (${rows} rows)`);
