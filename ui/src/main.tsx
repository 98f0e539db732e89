import './frame/styles.css';
import { startPage } from './startPage';

void startPage(document.getElementById('root')!);
