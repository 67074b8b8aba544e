// Reads a cube.txt with DuckDB (one thread, like the engine's build) and prints the
// milliseconds it took.
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2];
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
const start = performance.now();
const reader = await connection.runAndReadAll(
  `SELECT count(*), sum(column10), max(column12) FROM read_csv('${file.replaceAll("'", "''")}', ` +
  `delim=';', quote='"', header=false, encoding='utf-16', all_varchar=false)`);
const elapsed = performance.now() - start;
const row = reader.getRows()[0];
console.log(`${elapsed.toFixed(1)} ms (${row[0]} rows)`);
