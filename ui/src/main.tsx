import './frame/styles.css';
import { startPage } from './frame/startPage';

void startPage(document.getElementById('root')!);
